// sdlvideo_surface: pixel surfaces over SDL 1.2 software and hardware surfaces, their pixel
// formats, and every operation on their pixels (blits, conversions, resize, crop, fill, moves
// between memory kinds). Needs SDL 1.2, the diagnosing allocator and the palette module. Reading
// image files into a surface is sdlvideo_imageloader.
#pragma once

#include <cstdint>

#include "surface/sdlvideo_palette.h"

// Memory kinds of the creating operations; any other value counts as MEM_SYSTEM.
#define MEM_SYSTEM 30
#define MEM_VIDEO 31

// Creation flags: source colour key and source alpha of the SDL surface.
#define DVK_CREATE_COLORKEY 0x1
#define DVK_CREATE_SRCALPHA 0x2

// Own flag bits reported by GetFlags.
#define DVK_FLAG_HWACCEL 0x1
#define DVK_FLAG_COLORKEY 0x2
#define DVK_FLAG_RLEACCEL 0x4
#define DVK_FLAG_SRCALPHA 0x8
#define DVK_FLAG_PREALLOC 0x20

// Named pixel formats; 1019 marks a format read from a surface or built from explicit values.
enum {
    DVK_FORMAT_ARGB8888 = 1000,  // 32-bit, alpha kept in bits 24-31 by the program
    DVK_FORMAT_RGB888 = 1008,    // 24-bit, B, G, R in memory
    DVK_FORMAT_RGB555 = 1012,    // 16-bit 5-5-5
    DVK_FORMAT_PAL8 = 1016,      // 8-bit, palette all black at creation
    DVK_FORMAT_GREY8 = 1017,     // 8-bit, grey ramp palette
    DVK_FORMAT_RGB332 = 1018,    // 8-bit, 3-3-2 colour cube palette
    DVK_FORMAT_CUSTOM = 1019,
    DVK_FORMAT_FIRST = 1000,
    DVK_FORMAT_LAST = 1018,
};

struct SDL_Surface;
class sdlvideo_console;
class binfile;

struct _dvkFormat {
    uint16_t id;
    uint16_t bitsPerPixel;
    uint32_t redMask, greenMask, blueMask, alphaMask;

    // Format 1000.
    _dvkFormat();
    // The named format `identifier`; an identifier outside 1000..1018 gives format 1000.
    _dvkFormat(int identifier);
    // Format 1019 with the given bits and masks.
    _dvkFormat(int bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha);

    // Replaces this format by the named format `identifier` (1000 when out of range).
    void Init(int identifier);
    // Equal when the bits per pixel and the four masks are equal; the identifier is ignored.
    bool operator==(const _dvkFormat& other) const;
    bool operator!=(const _dvkFormat& other) const { return !(*this == other); }
    // As == and the identifiers equal too.
    bool IsIdentical(const _dvkFormat& other) const;
};

// A rectangle; passed to SDL, x and y are cut to signed 16 bits, width and height to unsigned 16.
struct _dvkRect {
    int32_t x, y, w, h;
};

class _dvkSurface {
public:
    // Empty surface.
    _dvkSurface();
    // Empty surface, then CreateSurface with these arguments.
    _dvkSurface(int width, int height, const _dvkFormat& format, int memoryKind, int flags);
    // FreeSurface.
    ~_dvkSurface();
    _dvkSurface(const _dvkSurface&) = delete;
    _dvkSurface& operator=(const _dvkSurface&) = delete;

    // Frees the current surface and creates a blank one with the format's bits and masks in
    // `memoryKind` with the creation `flags`. 8-bit formats get their palette: all black for 1016
    // (and explicit 8-bit formats), the grey ramp for 1017, the 3-3-2 cube for 1018. True when a
    // surface exists; false and empty when SDL refuses.
    bool CreateSurface(int width, int height, const _dvkFormat& format, int memoryKind, int flags);
    // As CreateSurface over caller-owned `pixels` with the given pitch; the pixels must outlive
    // the surface.
    bool CreateSurfaceFrom(void* pixels, int width, int height, int pitch, const _dvkFormat& format);
    // Only when `console` is given and a video mode is set: binds the surface to the console and
    // creates one of the screen's width, height and pixel format. False otherwise.
    bool CreateForDisplay(sdlvideo_console* console, int memoryKind, int flags);
    // Frees this surface and makes a copy of `other` (size, format, memory kind, pixels, palette,
    // console link); the pixels are copied as they are, even from a source-alpha surface. False,
    // empty, when `other` is empty.
    bool CopySurface(const _dvkSurface& other);
    // Releases the SDL surface; the object stays usable.
    void FreeSurface();

    // Loads the archive member `name` (see sdlvideo_imageloader.h); ASCII capitals of `name` are
    // made small in place. With MEM_VIDEO the result is moved to video memory. True when the
    // surface then holds pixels. `unused` has no effect.
    bool LoadImage(char* name, int memoryKind, int unused = 0);
    // As LoadImage, reading from the open `file`.
    bool LoadImageFrom(binfile* file, int memoryKind);

    // Pixel memory, locking the SDL surface when it needs locking (retried every 10 ms, given up
    // after about one second); the lock count goes up by one. Null when empty or when the lock
    // could not be had (the count then stays).
    void* Lock();
    // Unlocks the SDL surface when it needs locking; the lock count goes down by one.
    void Unlock();

    // The SDL surface's values; 0 when empty.
    int GetWidth() const;
    int GetHeight() const;
    int GetPitch() const;
    int GetBitsPerPixel() const;
    int GetBytesPerPixel() const;
    // (0, 0, width, height); all 0 when empty.
    _dvkRect GetRect() const;
    // Width times height.
    int GetPixelCount() const;
    // True when the SDL hardware flag is set.
    bool IsHardware() const;
    // The DVK_FLAG_ bits of the SDL surface flags.
    uint32_t GetFlags() const;
    // Identifier 1019 with the surface's bits per pixel and masks (all 0 when empty).
    _dvkFormat GetFormat() const;
    // Sets all 256 entries (red bits 16-23, green 8-15, blue 0-7). Only for paletted surfaces;
    // false for others and when empty.
    bool SetPalette(const _dvkPalette& palette);
    // Fills `palette`: entries 0..n-1 from the surface's palette of n colours as 0x00RRGGBB, the
    // rest 0; all 0 for a surface without palette.
    void GetPalette(_dvkPalette& palette) const;
    // Pixel value of the colour in the surface's format (components cut to 8 bits); 0 when empty.
    uint32_t MapRGB(int r, int g, int b) const;
    uint32_t MapRGBA(int r, int g, int b, int a) const;
    // Components of `pixel` in the surface's format; each output may be null.
    void GetRGB(uint32_t pixel, uint8_t* r, uint8_t* g, uint8_t* b) const;
    void GetRGBA(uint32_t pixel, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const;

    // The SDL surface itself (null when empty), for the display layer (window icon).
    SDL_Surface* GetSDLSurface() const { return m_surface; }
    // Frees the current surface and takes ownership of `surface` (may be null).
    void AdoptSDLSurface(SDL_Surface* surface);
    // The console the surface was made for, or null.
    sdlvideo_console* GetConsole() const { return m_console; }
    // Lock bookkeeping: Lock calls minus Unlock calls.
    int GetLockCount() const { return m_lockCount; }

    // Copies this whole surface into `destination` at (x, y). Between two 8-bit surfaces the
    // palette indices are copied unchanged (palettes not compared, clipped to the destination);
    // otherwise SDL blits and converts. False when either surface is empty or SDL fails.
    bool Blit(_dvkSurface& destination, int x, int y);
    // SDL blit of `source` of this surface to the position of `destinationRect` (its size is not
    // used). True when SDL reports success.
    bool BlitRect(_dvkSurface& destination, const _dvkRect& source, const _dvkRect& destinationRect);
    // Converts the pixels in place to `target`. From 16 bits or more, 1016 and 1018 give the 3-3-2
    // conversion and 1017 the grey conversion; from 8 bits, 1017 and 1018 remap through the
    // palette; a surface already in the target format stays as it is; other targets go through
    // SDL. False (unchanged, except that a 24-bit surface may already be 1000) on failure.
    bool ConvertFormat(const _dvkFormat& target);
    // Recreates the surface with the same size, format, pixels (copied as they are, source alpha
    // not blended) and palette in `memoryKind` with the creation `flags`. False, unchanged, on
    // failure.
    bool MoveToMemory(int memoryKind, int flags);
    // Nearest-neighbour scaling with 22.10 fixed-point steps. Same size: true, untouched. Sizes
    // below 1 and 3-byte pixels: false, unchanged. The result is in system memory without flags.
    // When the new surface cannot be made the object is reset (empty, no console, count 0).
    bool Resize(int width, int height);
    // Keeps the rectangle `rect` (its position inside this surface, cut to this surface's size);
    // parts beyond the surface are zero. Pixels are kept as they are (source alpha not blended);
    // a palette is carried over. Sizes below 1: false.
    bool Crop(const _dvkRect& rect);
    // Fills the whole surface with MapRGB of the colour 0x00RRGGBB; true when SDL's fill works.
    bool Fill(uint32_t colour);

private:
    // True colour (2, 3 or 4 bytes per pixel) to 8 bits: the 3-3-2 index or the grey index of
    // every pixel, over the 3-3-2 or grey ramp palette. A 3-byte surface becomes 1000 first.
    bool ConvertToRGB332();
    bool ConvertToGrey();
    // 8 bits to 8 bits through a table of the old palette's 3-3-2 or grey indices.
    bool RemapToRGB332();
    bool RemapToGrey();
    bool ConvertToIndexed(bool grey);
    bool RemapToIndexed(bool grey);
    bool ConvertThroughSDL(const _dvkFormat& target);
    void TakeOver(_dvkSurface& work);
    void Reset();

    SDL_Surface* m_surface;
    sdlvideo_console* m_console;
    int32_t m_lockCount;
};

// A surface object from the diagnosing allocator (module, line and label for its reports);
// never null.
_dvkSurface* DiagNewSurface(const char* module, int line, const char* label);
// Destroys a surface from DiagNewSurface; null is ignored.
void DiagDeleteSurface(_dvkSurface* surface);

// Index of a colour in the 3-3-2 palette and in the grey ramp.
uint8_t RGB332Index(uint8_t r, uint8_t g, uint8_t b);
uint8_t GreyIndex(uint8_t r, uint8_t g, uint8_t b);

// Clipped copy of 8-bit rows: `source` (width x height bytes, rows `sourcePitch` apart) into
// `destination` (width x height, rows `destinationPitch` apart) at column x, row y. Nothing is
// written or read outside either rectangle.
void CopyIndexedRect(const uint8_t* source, int sourcePitch, int sourceWidth, int sourceHeight,
                     int x, int y, uint8_t* destination, int destinationPitch,
                     int destinationWidth, int destinationHeight);
