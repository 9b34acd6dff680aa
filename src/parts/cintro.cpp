// cintro: the intro; see cintro.h.
#include "parts/cintro.h"

#include <cstdint>

#include "parts/cfrontend.h"
#include "parts/csnowflake.h"
#include "parts/partstate.h"
#include "render/ctexture.h"
#include "render/overlay.h"

// The intro's textures, in load order.
enum {
    TEX_KORVEX_LEFT, TEX_KORVEX_RIGHT, TEX_KORVEX_BORDER, TEX_PRESENTS, TEX_PRODUCT_LEFT, TEX_PRODUCT_RIGHT,
    TEX_BACKGROUND, TEX_FLAKE, TEX_COUNT
};

// One piece of a logo: which logo alpha shows it, its texture and its place in the 640 x 480
// layout. In drawing order.
struct LogoPiece {
    // Index into introLogoAlpha; pieces with the same number fade together.
    int logo;
    int texture;
    float x, y, width, height;
};

static const char* const textureNames[TEX_COUNT] = {
    "tex\\korvex1.tga",  "tex\\korvex2.tga",  "tex\\korvex3.tga", "tex\\presents.tga",
    "tex\\wq2logo1.tga", "tex\\wq2logo2.tga", "tex\\endback.bmp", "tex\\flake.tga",
};

// Logo 0 spans the full width of 640: the border texture is used twice, at 0 to 64 and 576 to 640,
// around two halves of 256. The caption is centred on (320, 240).
static const LogoPiece logoPieces[] = {
    {0, TEX_KORVEX_LEFT, 64, 100, 256, 256},   {0, TEX_KORVEX_RIGHT, 320, 100, 256, 256},
    {0, TEX_KORVEX_BORDER, 0, 100, 64, 256},   {0, TEX_KORVEX_BORDER, 576, 100, 64, 256},
    {1, TEX_PRESENTS, 256, 224, 128, 32},      {2, TEX_PRODUCT_LEFT, 64, 100, 256, 256},
    {2, TEX_PRODUCT_RIGHT, 320, 100, 256, 256},
};

static CTexture* textures[TEX_COUNT];

bool CIntro::Load()
{
    for (int i = 0; i < TEX_COUNT; ++i) {
        textures[i] = LoadPartTexture(textureNames[i]);
        // Textures loaded before the failure stay in the table until Free.
        if (!textures[i]) return false;
    }
    ResetScreenSnow();
    return true;
}

void CIntro::Draw()
{
    // Has to come first, as it covers the whole screen; the snow and then the logos go on top.
    DrawTexturedQuad(Vec2f{0.0f, 0.0f}, Vec2f{screenWidth, screenHeight}, textures[TEX_BACKGROUND], nullptr);
    UpdateScreenSnow();
    DrawScreenSnow(textures[TEX_FLAKE]);
    for (const LogoPiece& piece : logoPieces) {
        uint8_t alpha = introLogoAlpha[piece.logo];
        if (alpha == 0) continue;
        Color4ub colour = {255, 255, 255, alpha};
        DrawTexturedQuad(Vec2f{piece.x * scaleX, piece.y * scaleY}, Vec2f{piece.width * scaleX, piece.height * scaleY},
                         textures[piece.texture], &colour);
    }
    // The fade-out darkens the picture, snow and logos but not the corners, which are drawn after
    // it. The fade-in lies over the corners as well.
    DrawScreenFade(introFadeOut);
    DrawScreenCorners();
    DrawScreenFade(introFadeIn);
}

void CIntro::Free()
{
    // Looping by reference lets the table slot itself be cleared, so no stale pointer remains.
    for (CTexture*& texture : textures) {
        delete texture;
        texture = nullptr;
    }
}
