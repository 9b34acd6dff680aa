// pictures: the picture table, its generator and the contact sheet of all pictures.
// Needs image, fonts, lettering (labels) and the drawers of the art modules.

#include "pictures.h"

#include <algorithm>
#include <cstdio>

#include "fonts.h"
#include "lettering.h"

// Sheet layout: pictures in shelves left to right, a label line under each.
static const int kSheetWidth = 1352, kGap = 12, kLabelHeight = 18;

// Each row gives the archive name, the size, the file format, the drawer, and whether the picture
// continues the one before it. Members are produced in this order, and a row marked true must
// directly follow its left half, because the contact sheet joins it to the previous tile.
const SPicture kPictures[] = {
    {"wqicon.bmp", 32, 32, kBmp24, DrawWindowIcon, false},
    {"tex\\lp_icon.tga", 32, 32, kTga32, DrawLongPlayIcon, false},
    {"tex\\shadow_menu.tga", 256, 256, kTga32, DrawMenuShadow, false},
    {"tex\\cornerlu.tga", 128, 128, kTga32, DrawCornerLU, false},
    {"tex\\cornerld.tga", 128, 128, kTga32, DrawCornerLD, false},
    {"tex\\cornerrd.tga", 128, 128, kTga32, DrawCornerRD, false},
    {"tex\\cornerru.tga", 128, 128, kTga32, DrawCornerRU, false},
    {"tex\\scrollfont2.tga", 256, 128, kTga32, DrawScrollFont, false},
    {"tex\\menufont3.tga", 256, 64, kTga32, DrawMenuFont, false},
    {"tex\\korvex1.tga", 256, 256, kTga32, DrawGroupLogoLeft, false},
    {"tex\\korvex2.tga", 256, 256, kTga32, DrawGroupLogoRight, true},
    {"tex\\korvex3.tga", 64, 256, kTga32, DrawGroupLogoBorder, false},
    {"tex\\presents.tga", 128, 32, kTga32, DrawPresents, false},
    {"tex\\wq2logo1.tga", 256, 256, kTga32, DrawProductLogoLeft, false},
    {"tex\\wq2logo2.tga", 256, 256, kTga32, DrawProductLogoRight, true},
    {"tex\\endback.bmp", 640, 480, kBmp24, DrawWinterNight, false},
    {"tex\\flake.tga", 32, 32, kTga32, DrawFlake, false},
    {"tex\\present.tga", 256, 256, kTga32, DrawPresent, false},
    {"tex\\endfont.tga", 128, 32, kTga32, DrawMerryXmas, false},
    {"tex\\white.bmp", 64, 64, kBmp24, DrawWhite, false},
};
const size_t kPictureCount = sizeof(kPictures) / sizeof(kPictures[0]);

bool DrawPicture(const SPicture& row, SImage& img) {
  // The drawer starts from a transparent canvas of the table's size and can read that size from
  // it.
  img = SImage(row.w, row.h);
  if (!row.draw(img)) {
    fprintf(stderr, "mkdata: cannot draw picture %s\n", row.member);
    return false;
  }
  // A drawer may replace the whole image, as DrawWhite does, so the size is checked again.
  if (img.w != row.w || img.h != row.h) {
    fprintf(stderr, "mkdata: picture %s came out %d x %d\n", row.member, img.w, img.h);
    return false;
  }
  return true;
}

bool GeneratePictures(const SBuildContext&, std::vector<SMember>& out) {
  for (size_t i = 0; i < kPictureCount; ++i) {
    SImage img;
    // The first failure ends the run, with the members made so far left in out.
    if (!DrawPicture(kPictures[i], img)) return false;
    out.push_back(SMember{kPictures[i].member,
                          kPictures[i].file == kTga32 ? EncodeTga32(img) : EncodeBmp24(img)});
  }
  return true;
}

bool DrawScrollFont(SImage& img) { return DrawFontAtlas(kScrollFont, img); }
bool DrawMenuFont(SImage& img) { return DrawFontAtlas(kMenuFont, img); }
bool DrawWhite(SImage& img) {
  img = SImage(img.w, img.h, SColor{1, 1, 1, 1});
  return true;
}

// Places a w x h tile on the shelves; returns its top-left corner and grows the sheet height.
static void PlaceTile(int w, int h, int& x, int& y, int& shelfTop, int& shelfHeight) {
  // A tile needs its width plus a closing gap: five tiles of 256 with six gaps of 12 fill the 1352
  // pixels exactly. The first seven pictures bring x to 1104, where another 256 would need 1372,
  // so scrollfont2 opens the second shelf.
  if (x + w + kGap > kSheetWidth) {
    x = kGap;
    shelfTop += shelfHeight + kGap;
    shelfHeight = 0;
  }
  y = shelfTop;
  // The tallest tile sets how far down the next shelf starts.
  shelfHeight = std::max(shelfHeight, h);
}

// Copies the picture over the sheet at (x, y), blending its alpha over what is there.
static void Paste(SImage& sheet, const SImage& img, int x0, int y0) {
  for (int y = 0; y < img.h; ++y)
    for (int x = 0; x < img.w; ++x) BlendOver(sheet, x0 + x, y0 + y, img.at(x, y), 1.0f);
}

bool DrawContactSheet(SImage& sheet) {
  // All pictures are drawn and placed first, because the sheet's height is known only after the
  // last tile.
  std::vector<SImage> images(kPictureCount);
  std::vector<int> xs(kPictureCount), ys(kPictureCount);
  int x = kGap, shelfTop = kGap, shelfHeight = 0;
  for (size_t i = 0; i < kPictureCount; ++i) {
    if (!DrawPicture(kPictures[i], images[i])) return false;
    // Small pictures still get 120 pixels, which leaves room for a readable label.
    const int tileW = std::max(images[i].w, 120);
    // Takes back the gap added after the previous tile: korvex1 starts at 548 and ends at 804,
    // which is where korvex2 then begins.
    if (kPictures[i].rightHalf && i > 0) x -= kGap;  // straight on from its left half
    PlaceTile(tileW, images[i].h + kLabelHeight, x, ys[i], shelfTop, shelfHeight);
    xs[i] = x;
    x += tileW + kGap;
  }
  sheet = SImage(kSheetWidth, shelfTop + shelfHeight + kGap);
  for (int py = 0; py < sheet.h; ++py)
    for (int px = 0; px < sheet.w; ++px)
      sheet.at(px, py) = ((px / 8 + py / 8) & 1) ? Rgb8(52, 56, 66) : Rgb8(38, 41, 50);
  for (size_t i = 0; i < kPictureCount; ++i) {
    Paste(sheet, images[i], xs[i], ys[i]);
    SMask label;
    const std::string name = kPictures[i].member;
    // The margin of 3 leaves 12 of the 18 pixels for the letters; a name that cannot be lettered
    // fails the whole sheet.
    if (!LetterFit(name, std::max(images[i].w, 120), kLabelHeight, 3, 0.0f, label)) {
      return false;
    }
    // The label goes into the strip under the picture that was reserved when the tile was placed.
    PaintMask(sheet, label, xs[i], ys[i] + images[i].h, Rgb8(230, 230, 210));
  }
  return true;
}
