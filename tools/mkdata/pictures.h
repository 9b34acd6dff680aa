// pictures: every picture of the disk, one row per archive member, and the contact sheet.
// Each row names the member, its size, its file format and the function that draws it.
// Needs image, fonts and the art modules (art_ornaments, art_logos, art_night).
#pragma once

#include <string>
#include <vector>

#include "generator.h"
#include "image.h"

// File format of a picture member.
enum EPictureFile { kTga32, kBmp24 };

// Draws a picture into an image of the row's size; false when it cannot (missing font).
typedef bool (*PictureDrawer)(SImage& img);

struct SPicture {
  const char* member;  // lower-case archive member name
  int w, h;
  EPictureFile file;
  PictureDrawer draw;
  bool rightHalf;  // the right half of the picture before it: the contact sheet joins them
};

extern const SPicture kPictures[];
extern const size_t kPictureCount;

// Draws the picture of one row at its size; false with a message naming it on failure.
bool DrawPicture(const SPicture& row, SImage& img);

// Generator: every picture of the table, encoded in its file format.
bool GeneratePictures(const SBuildContext& context, std::vector<SMember>& out);

// Draws every picture of the table, each labelled with its member name, on one sheet over a
// checkerboard (so transparency shows). False when a picture cannot be drawn.
bool DrawContactSheet(SImage& sheet);

// The drawers of the art modules.
bool DrawWindowIcon(SImage& img);
bool DrawLongPlayIcon(SImage& img);
bool DrawMenuShadow(SImage& img);
bool DrawCornerLU(SImage& img);
bool DrawCornerLD(SImage& img);
bool DrawCornerRD(SImage& img);
bool DrawCornerRU(SImage& img);
bool DrawScrollFont(SImage& img);
bool DrawMenuFont(SImage& img);
bool DrawGroupLogoLeft(SImage& img);
bool DrawGroupLogoRight(SImage& img);
bool DrawGroupLogoBorder(SImage& img);
bool DrawPresents(SImage& img);
bool DrawProductLogoLeft(SImage& img);
bool DrawProductLogoRight(SImage& img);
bool DrawWinterNight(SImage& img);
bool DrawFlake(SImage& img);
bool DrawPresent(SImage& img);
bool DrawMerryXmas(SImage& img);
bool DrawWhite(SImage& img);
