// sdlvideo_imageloader: decodes PNG (libpng), BMP (SDL's reader) and uncompressed TGA images from
// a binfile into a _dvkSurface, and loads archive members through them. The loader of
// _dvkSurface::LoadImage tries PNG, BMP and TGA in this order on the same bytes, whatever the
// name's extension. Image bytes are outside input: every size is checked against the data, and a
// damaged or truncated image fails with an empty surface.
#pragma once

class binfile;
class _dvkSurface;

// Largest width and height an image may have.
#define IMAGE_MAX_SIDE 16384

// Decoders: each frees `surface`, reads `file` from position 0 and returns true with the image in
// the surface, or false with the surface empty.
//   PNG: grey and palette images give format 1016 (grey with the grey ramp palette, bit depths
//   below 8 unpacked to one value per byte without scaling), RGB gives 1008, RGB with alpha 1000
//   with the alpha in bits 24-31; 16-bit channels are cut to 8. Grey with alpha is refused.
//   libpng's errors are reported by its default handler ("libpng error: ..." on standard error).
//   BMP: whatever format SDL's reader produces.
//   TGA: uncompressed colour-mapped (type 1) and true-colour (type 2) images of 8, 16, 24 or 32
//   bits give 1016 (with the colour map as palette), 1012, 1008 or 1000; rows stored bottom-up or
//   top-down (descriptor bit 5). Run-length images are refused. Silent.
bool LoadPNGFile(binfile* file, _dvkSurface* surface);
bool LoadBMPFile(binfile* file, _dvkSurface* surface);
bool LoadTGAFile(binfile* file, _dvkSurface* surface);

// Archive wrappers: extract the member `name` of the program archive (exact name) and run the
// decoder on it. False when the member is missing, empty, does not extract whole, or does not
// decode.
bool LoadPNGMember(const char* name, _dvkSurface* surface);
bool LoadBMPMember(const char* name, _dvkSurface* surface);
bool LoadTGAMember(const char* name, _dvkSurface* surface);

// Turns every ASCII capital of `name` into the small letter, in place; null is ignored.
void LowerCaseName(char* name);
