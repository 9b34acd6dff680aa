// texturepixels: the pixel operations applied to surfaces on their way to becoming textures:
// alpha fill, alpha from a mask or a paletted transparency map, the magenta colour key, the
// ambient tint, vertical flip, checker fill and borders. ARGB8888 pixels are 32-bit words with
// blue in bits 0-7 and alpha in bits 24-31. Needs the surfaces and the engine options. Every
// operation locks the surface, changes its pixels in place and unlocks it; the int results are
// 1 on success and 0 when a surface is missing, of the wrong kind, or cannot be locked.
#pragma once

#include <cstdint>

class _dvkSurface;

// The scene ambient colour red, green, blue (0.0 to 1.0) that TintByAmbient applies; written by
// the scene preparation for the scene loaded last, 1.0, 1.0, 1.0 when no ambient is used.
extern float SceneAmbient[3];

// Every pixel's alpha byte becomes `alpha`; needs 32 bits per pixel.
int SetAlphaConstant(_dvkSurface* surface, uint8_t alpha);
// Alpha of each pixel of the ARGB8888 `surface` = the byte of the 8-bit `mask` at the same
// position, or min(mask + bias, 255) when `bias` is not 0. The mask must be at least as large.
int SetAlphaFromMask(_dvkSurface* surface, _dvkSurface* mask, uint8_t bias);
// Alpha of each pixel = trunc((R + G + B) x 0.33333334) of the `map` palette colour at the same
// position (255 minus that with `invert`); the map is 8-bit and the same size.
int SetAlphaFromTransparencyMap(_dvkSurface* surface, _dvkSurface* map, bool invert);
// Pixels whose RGB is exactly (255, 0, 255) get alpha 0 (mode 0) or 255 (mode 1); all others get
// 255 - alpha (mode 0) or alpha (mode 1). Only 4-byte surfaces change.
int ApplyMagentaKey(_dvkSurface* surface, uint8_t alpha, int mode);
// With CFG_LGH_USEAMBIENT on, R, G and B of each pixel are multiplied by SceneAmbient and
// truncated; alpha kept. Returns 1 when the option is off.
int TintByAmbient(_dvkSurface* surface);
// Mirrors the rows top to bottom through a temporary copy; nothing for a zero size.
int FlipVertical(_dvkSurface* surface);
// The checker pattern of the default texture over the whole ARGB8888 surface.
int FillChecker(_dvkSurface* surface);
// A new ARGB8888 surface of `width` x `height` with the old image in its top-left corner (cut to
// the new size) and zeros elsewhere. The old surface object (from DiagNewSurface) is destroyed.
// Null, with the old surface kept, when it is not ARGB8888, a size is not positive or the new
// surface cannot be made.
_dvkSurface* AddBorders(_dvkSurface* surface, int width, int height);
