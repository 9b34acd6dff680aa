// sdlvideo_surface: pixel surfaces over SDL 1.2; see sdlvideo_surface.h. Needs SDL 1.2 and the
// diagnosing allocator. Every operation that replaces the pixels builds a work surface, fills it
// and hands its SDL surface to the object, so the object keeps its identity.
#include "surface/sdlvideo_surface.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "base/clock.h"
#include "base/diagalloc.h"

// Wraps one SDL 1.2 surface per object and handles its creation, locking, blitting and changes of
// format, size and memory kind. Pixel loops lock source and target, walk the rows by pitch and
// unlock again; the result then reaches the object through TakeOver or a final blit. Blits between
// 8-bit surfaces copy indices, so the palette travels separately and GetPalette has to run before
// the old surface is freed. ConvertFormat chooses between the indexed routines and SDL by the
// target's id.
#define MODULE "sdlvideo_surface"
#define LOCK_RETRY_MS 10
#define LOCK_RETRIES 100
#define RESIZE_FRACTION_BITS 10

struct NamedFormat {
    uint16_t bits;
    uint32_t red, green, blue, alpha;
};

// Formats 1000..1018 in identifier order.
static const NamedFormat namedFormats[] = {
    {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},           // 1000 ARGB8888
    {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},  // 1001
    {32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},           // 1002
    {32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},  // 1003
    {32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0},           // 1004
    {32, 0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},  // 1005
    {32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0},           // 1006
    {32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF},  // 1007
    {24, 0x00FF0000, 0x0000FF00, 0x000000FF, 0},           // 1008 RGB888
    {24, 0x000000FF, 0x0000FF00, 0x00FF0000, 0},           // 1009
    {16, 0xF800, 0x07E0, 0x001F, 0},                       // 1010
    {16, 0x001F, 0x07E0, 0xF800, 0},                       // 1011
    {16, 0x7C00, 0x03E0, 0x001F, 0},                       // 1012
    {16, 0x7C00, 0x03E0, 0x001F, 0x8000},                  // 1013
    {16, 0x001F, 0x03E0, 0x7C00, 0},                       // 1014
    {16, 0x001F, 0x03E0, 0x7C00, 0x8000},                  // 1015
    {8, 0, 0, 0, 0},                                       // 1016 paletted
    {8, 0, 0, 0, 0},                                       // 1017 grey ramp
    {8, 0, 0, 0, 0},                                       // 1018 3-3-2 cube
};

// GetFlags: SDL surface flag to own bit.
static const struct { uint32_t sdl, own; } flagMap[] = {
    {SDL_HWACCEL, DVK_FLAG_HWACCEL},   {SDL_SRCCOLORKEY, DVK_FLAG_COLORKEY},
    {SDL_RLEACCEL, DVK_FLAG_RLEACCEL}, {SDL_SRCALPHA, DVK_FLAG_SRCALPHA},
    {SDL_PREALLOC, DVK_FLAG_PREALLOC},
};

// ---- formats ----

_dvkFormat::_dvkFormat() { Init(DVK_FORMAT_ARGB8888); }

_dvkFormat::_dvkFormat(int identifier) { Init(identifier); }

// The id is custom even when the masks equal those of a named format, so InitialPalette and
// ConvertFormat, which choose by id, do not take it for grey or 3-3-2.
_dvkFormat::_dvkFormat(int bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha)
    : id(DVK_FORMAT_CUSTOM), bitsPerPixel((uint16_t)bits), redMask(red), greenMask(green),
      blueMask(blue), alphaMask(alpha)
{
}

void _dvkFormat::Init(int identifier)
{
    // An identifier outside the table is replaced before it serves as an index, and the
    // replacement is what gets stored as id. Identifier 1010 reads row 10, the 5-6-5 layout.
    if (identifier < DVK_FORMAT_FIRST || identifier > DVK_FORMAT_LAST) identifier = DVK_FORMAT_ARGB8888;
    const NamedFormat& named = namedFormats[identifier - DVK_FORMAT_FIRST];
    id = (uint16_t)identifier;
    bitsPerPixel = named.bits;
    redMask = named.red;
    greenMask = named.green;
    blueMask = named.blue;
    alphaMask = named.alpha;
}

bool _dvkFormat::operator==(const _dvkFormat& other) const
{
    // The id is left out, so formats 1016, 1017 and 1018 compare equal here: 8 bits and zero
    // masks. IsIdentical tells them apart.
    return bitsPerPixel == other.bitsPerPixel && redMask == other.redMask &&
           greenMask == other.greenMask && blueMask == other.blueMask &&
           alphaMask == other.alphaMask;
}

bool _dvkFormat::IsIdentical(const _dvkFormat& other) const
{
    return id == other.id && *this == other;
}

// ---- helpers ----

uint8_t RGB332Index(uint8_t r, uint8_t g, uint8_t b)
{
    // Red keeps its top three bits in bits 5-7, green its top three in bits 2-4, blue its top two
    // in bits 0-1. For (255, 128, 64) this is 224 | 16 | 1 = 241.
    return (uint8_t)((r & 0xE0) | ((g >> 5) << 2) | (b >> 6));
}

uint8_t GreyIndex(uint8_t r, uint8_t g, uint8_t b)
{
    // The sum is an int, so it does not wrap at 255. The channels weigh the same: pure red gives
    // 85.
    return (uint8_t)((r + g + b) / 3);
}

_dvkSurface* DiagNewSurface(const char* module, int line, const char* label)
{
    // Placement new builds the object in a block from the diagnosing allocator, so it has to be
    // released with DiagDeleteSurface and not with plain delete.
    return new (DiagNew(sizeof(_dvkSurface), module, line, label)) _dvkSurface();
}

void DiagDeleteSurface(_dvkSurface* surface)
{
    if (!surface) return;
    surface->~_dvkSurface();
    DiagDelete(surface);
}

static uint32_t SDLCreationFlags(int memoryKind, int flags)
{
    uint32_t sdl = memoryKind == MEM_VIDEO ? SDL_HWSURFACE : SDL_SWSURFACE;
    if (flags & DVK_CREATE_COLORKEY) sdl |= SDL_SRCCOLORKEY;
    if (flags & DVK_CREATE_SRCALPHA) sdl |= SDL_SRCALPHA;
    return sdl;
}

// SDL gives every surface with an alpha mask source alpha; without the creation flag the
// surface blits as a plain copy, alpha byte included.
static void ApplySourceAlphaFlag(SDL_Surface* surface, int flags)
{
    if (surface && !(flags & DVK_CREATE_SRCALPHA) && (surface->flags & SDL_SRCALPHA))
        SDL_SetAlpha(surface, 0, SDL_ALPHA_OPAQUE);
}

// The palette a new 8-bit surface of `format` starts with (all black unless named otherwise).
static _dvkPalette InitialPalette(const _dvkFormat& format)
{
    // The choice goes by id because the 8-bit formats share the same masks. A format from
    // GetFormat carries the custom id and starts black, which is why the copying operations set
    // the palette themselves.
    _dvkPalette palette;
    if (format.id == DVK_FORMAT_GREY8) palette.SetGreyRamp();
    if (format.id == DVK_FORMAT_RGB332) palette.SetRGB332();
    return palette;
}

// Copies palette indices row by row, clipped to the destination, without looking at a palette. A
// negative x or y skips that many source columns or rows: with x = -3, a 10 wide source and a 5
// wide destination, sourceColumn is 3, length goes from 7 to 5, and columns 3 to 7 land at 0 to 4.
void CopyIndexedRect(const uint8_t* source, int sourcePitch, int sourceWidth, int sourceHeight,
                     int x, int y, uint8_t* destination, int destinationPitch,
                     int destinationWidth, int destinationHeight)
{
    if (x > destinationWidth || y > destinationHeight) return;
    int length = sourceWidth, rows = sourceHeight, sourceColumn = 0, sourceRow = 0;
    if (x < 0) {
        sourceColumn = -x;
        length = sourceWidth + x;
        x = 0;
    }
    if (y < 0) {
        sourceRow = -y;
        rows = sourceHeight + y;
        y = 0;
    }
    length = std::min(length, destinationWidth - x);
    rows = std::min(rows, destinationHeight - y);
    // This has to come before memcpy: a block wholly outside leaves a zero or negative length, and
    // a negative one would turn into a huge size_t.
    if (length <= 0 || rows <= 0) return;
    const uint8_t* from = source + (size_t)sourceRow * sourcePitch + sourceColumn;
    uint8_t* to = destination + (size_t)y * destinationPitch + x;
    for (int row = 0; row < rows; ++row, from += sourcePitch, to += destinationPitch)
        memcpy(to, from, (size_t)length);
}

// Runs `blit` from `source` with its source alpha switched off, so that the blit copies the
// pixels (alpha byte included) instead of blending them into the blank target.
template <typename Blit> static bool CopyingBlit(_dvkSurface& source, Blit blit)
{
    SDL_Surface* surface = source.GetSDLSurface();
    // SDL_SetAlpha replaces the source alpha and RLE flags together, so both are saved and handed
    // back after the blit. A null surface is left for the blit to refuse.
    uint32_t alphaFlags = surface ? surface->flags & (SDL_SRCALPHA | SDL_RLEACCEL) : 0;
    Uint8 alpha = surface ? surface->format->alpha : SDL_ALPHA_OPAQUE;
    if (alphaFlags & SDL_SRCALPHA) SDL_SetAlpha(surface, 0, alpha);
    bool copied = blit();
    if (alphaFlags & SDL_SRCALPHA) SDL_SetAlpha(surface, alphaFlags, alpha);
    return copied;
}

// Copies the whole of `from` into `to` at (0, 0).
static bool CopyPixels(_dvkSurface& from, _dvkSurface& to)
{
    return CopyingBlit(from, [&] { return from.Blit(to, 0, 0); });
}

static SDL_Rect ToSDLRect(const _dvkRect& rect)
{
    SDL_Rect r;
    r.x = (Sint16)rect.x;
    r.y = (Sint16)rect.y;
    r.w = (Uint16)rect.w;
    r.h = (Uint16)rect.h;
    return r;
}

// ---- creation and release ----

_dvkSurface::_dvkSurface() : m_surface(nullptr), m_console(nullptr), m_lockCount(0) {}

_dvkSurface::_dvkSurface(int width, int height, const _dvkFormat& format, int memoryKind, int flags)
    : _dvkSurface()
{
    CreateSurface(width, height, format, memoryKind, flags);
}

_dvkSurface::~_dvkSurface() { FreeSurface(); }

bool _dvkSurface::CreateSurface(int width, int height, const _dvkFormat& format, int memoryKind,
                                int flags)
{
    // The old surface goes before the size test, so after false the object is empty. The console
    // and the lock count keep their values; Reset clears those.
    FreeSurface();
    if (width < 0 || height < 0) return false;
    m_surface = SDL_CreateRGBSurface(SDLCreationFlags(memoryKind, flags), width, height,
                                     format.bitsPerPixel, format.redMask, format.greenMask,
                                     format.blueMask, format.alphaMask);
    ApplySourceAlphaFlag(m_surface, flags);
    if (m_surface && format.bitsPerPixel == 8) SetPalette(InitialPalette(format));
    return m_surface != nullptr;
}

// Wraps the caller's pixels without copying them. SDL does not free such memory with the surface,
// so the caller keeps ownership and must keep the block alive as long as the surface uses it.
bool _dvkSurface::CreateSurfaceFrom(void* pixels, int width, int height, int pitch,
                                    const _dvkFormat& format)
{
    FreeSurface();
    if (!pixels || width < 0 || height < 0 || pitch < 0) return false;
    m_surface = SDL_CreateRGBSurfaceFrom(pixels, width, height, format.bitsPerPixel, pitch,
                                         format.redMask, format.greenMask, format.blueMask,
                                         format.alphaMask);
    ApplySourceAlphaFlag(m_surface, 0);
    if (m_surface && format.bitsPerPixel == 8) SetPalette(InitialPalette(format));
    return m_surface != nullptr;
}

bool _dvkSurface::CreateForDisplay(sdlvideo_console* console, int memoryKind, int flags)
{
    // The console's screen is SDL's video surface; it exists only while a mode is set.
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (!console || !screen) return false;
    m_console = console;
    const SDL_PixelFormat* f = screen->format;
    return CreateSurface(screen->w, screen->h,
                         _dvkFormat(f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask),
                         memoryKind, flags);
}

bool _dvkSurface::CopySurface(const _dvkSurface& other)
{
    // Copying onto itself has to stop here, because FreeSurface below would destroy the pixels to
    // be copied.
    if (&other == this) return m_surface != nullptr;
    FreeSurface();
    if (!other.m_surface) return false;
    if (!CreateSurface(other.GetWidth(), other.GetHeight(), other.GetFormat(),
                       other.IsHardware() ? MEM_VIDEO : MEM_SYSTEM, 0))
        return false;
    // The const_cast is needed because CopyingBlit switches the source's alpha flag off for the
    // length of the blit. An 8-bit copy brings over indices alone, so the palette follows
    // separately.
    bool copied = CopyPixels(const_cast<_dvkSurface&>(other), *this);
    _dvkPalette palette;
    other.GetPalette(palette);
    SetPalette(palette);
    m_console = other.m_console;
    return copied;
}

void _dvkSurface::FreeSurface()
{
    if (m_surface) SDL_FreeSurface(m_surface);
    m_surface = nullptr;
}

// Takes ownership of `surface`. It must not be the one already held, since that is freed first.
void _dvkSurface::AdoptSDLSurface(SDL_Surface* surface)
{
    FreeSurface();
    m_surface = surface;
}

void _dvkSurface::TakeOver(_dvkSurface& work)
{
    FreeSurface();
    m_surface = work.m_surface;
    // Clearing the pointer keeps the destructor of `work` from freeing the surface that this
    // object now owns.
    work.m_surface = nullptr;
}

void _dvkSurface::Reset()
{
    FreeSurface();
    m_console = nullptr;
    m_lockCount = 0;
}

// ---- locking and accessors ----

void* _dvkSurface::Lock()
{
    if (!m_surface) return nullptr;
    if (SDL_MUSTLOCK(m_surface)) {
        // A refused lock is tried up to 100 times with 99 pauses of 10 ms between, so a caller can
        // wait about a second before getting null. The count rises on success alone, and after
        // null there is nothing to Unlock.
        int tries = 0;
        while (SDL_LockSurface(m_surface) < 0) {
            if (++tries >= LOCK_RETRIES) return nullptr;
            SleepMs(LOCK_RETRY_MS);
        }
    }
    ++m_lockCount;
    return m_surface->pixels;
}

void _dvkSurface::Unlock()
{
    // Run it once for each Lock that returned pixels, and before TakeOver or FreeSurface: it works
    // on the surface held now, not on the one that was locked.
    if (!m_surface) return;
    if (SDL_MUSTLOCK(m_surface)) SDL_UnlockSurface(m_surface);
    --m_lockCount;
}

int _dvkSurface::GetWidth() const { return m_surface ? m_surface->w : 0; }
int _dvkSurface::GetHeight() const { return m_surface ? m_surface->h : 0; }
int _dvkSurface::GetPitch() const { return m_surface ? m_surface->pitch : 0; }
int _dvkSurface::GetBitsPerPixel() const { return m_surface ? m_surface->format->BitsPerPixel : 0; }
int _dvkSurface::GetBytesPerPixel() const { return m_surface ? m_surface->format->BytesPerPixel : 0; }
_dvkRect _dvkSurface::GetRect() const { return {0, 0, GetWidth(), GetHeight()}; }
int _dvkSurface::GetPixelCount() const { return GetWidth() * GetHeight(); }
bool _dvkSurface::IsHardware() const { return m_surface && (m_surface->flags & SDL_HWSURFACE); }

uint32_t _dvkSurface::GetFlags() const
{
    uint32_t own = 0;
    if (!m_surface) return own;
    for (const auto& entry : flagMap)
        if (m_surface->flags & entry.sdl) own |= entry.own;
    return own;
}

_dvkFormat _dvkSurface::GetFormat() const
{
    if (!m_surface) return _dvkFormat(0, 0, 0, 0, 0);
    const SDL_PixelFormat* f = m_surface->format;
    return _dvkFormat(f->BitsPerPixel, f->Rmask, f->Gmask, f->Bmask, f->Amask);
}

bool _dvkSurface::SetPalette(const _dvkPalette& palette)
{
    // Without a palette the call changes nothing. Resize, Crop, MoveToMemory and CopySurface rely
    // on this and make it whatever the depth.
    if (!m_surface || !m_surface->format->palette) return false;
    SDL_Color colours[DVK_PALETTE_ENTRIES];
    const uint32_t* entries = palette.Entries();
    for (int i = 0; i < DVK_PALETTE_ENTRIES; ++i) {
        colours[i].r = (Uint8)(entries[i] >> 16);
        colours[i].g = (Uint8)(entries[i] >> 8);
        colours[i].b = (Uint8)entries[i];
        colours[i].unused = 0;
    }
    SDL_SetColors(m_surface, colours, 0, DVK_PALETTE_ENTRIES);
    return true;
}

void _dvkSurface::GetPalette(_dvkPalette& palette) const
{
    uint32_t* entries = palette.Lock();
    // Zeroing first removes the old content: without a surface or palette the 256 entries are
    // black, and a palette of 16 colours leaves entries 16 to 255 black.
    memset(entries, 0, DVK_PALETTE_ENTRIES * sizeof(uint32_t));
    const SDL_Palette* source = m_surface ? m_surface->format->palette : nullptr;
    int count = source ? std::min(source->ncolors, DVK_PALETTE_ENTRIES) : 0;
    for (int i = 0; i < count; ++i) {
        const SDL_Color& c = source->colors[i];
        entries[i] = ((uint32_t)c.r << 16) | ((uint32_t)c.g << 8) | c.b;
    }
    palette.Unlock();
}

uint32_t _dvkSurface::MapRGB(int r, int g, int b) const
{
    if (!m_surface) return 0;
    return SDL_MapRGB(m_surface->format, (Uint8)r, (Uint8)g, (Uint8)b);
}

uint32_t _dvkSurface::MapRGBA(int r, int g, int b, int a) const
{
    if (!m_surface) return 0;
    return SDL_MapRGBA(m_surface->format, (Uint8)r, (Uint8)g, (Uint8)b, (Uint8)a);
}

void _dvkSurface::GetRGB(uint32_t pixel, uint8_t* r, uint8_t* g, uint8_t* b) const
{
    GetRGBA(pixel, r, g, b, nullptr);
}

void _dvkSurface::GetRGBA(uint32_t pixel, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) const
{
    // Without a surface the outputs stay unwritten, so the caller must not read them. A null
    // pointer skips its channel, which GetRGB uses to drop alpha.
    if (!m_surface) return;
    Uint8 c[4];
    SDL_GetRGBA(pixel, m_surface->format, &c[0], &c[1], &c[2], &c[3]);
    uint8_t* out[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        if (out[i]) *out[i] = c[i];
}

// ---- blits ----

bool _dvkSurface::Blit(_dvkSurface& destination, int x, int y)
{
    if (!m_surface || !destination.m_surface) return false;
    // Between two 8-bit surfaces the indices are copied as they are, where SDL would map colours
    // between the palettes. The result tells whether both locks succeeded, so a block clipped away
    // completely still returns true.
    if (GetBitsPerPixel() == 8 && destination.GetBitsPerPixel() == 8) {
        uint8_t* from = (uint8_t*)Lock();
        uint8_t* to = from ? (uint8_t*)destination.Lock() : nullptr;
        if (to)
            CopyIndexedRect(from, GetPitch(), GetWidth(), GetHeight(), x, y, to,
                            destination.GetPitch(), destination.GetWidth(),
                            destination.GetHeight());
        if (to) destination.Unlock();
        if (from) Unlock();
        return to != nullptr;
    }
    SDL_Rect source = ToSDLRect(GetRect());
    SDL_Rect target = ToSDLRect({x, y, GetWidth(), GetHeight()});
    return SDL_UpperBlit(m_surface, &source, destination.m_surface, &target) >= 0;
}

// SDL takes the position from the target rectangle and ignores its size, so nothing is scaled.
// 8-bit pixels go through SDL's colour mapping here, unlike in Blit.
bool _dvkSurface::BlitRect(_dvkSurface& destination, const _dvkRect& source,
                           const _dvkRect& destinationRect)
{
    if (!m_surface || !destination.m_surface) return false;
    SDL_Rect from = ToSDLRect(source);
    SDL_Rect to = ToSDLRect(destinationRect);
    return SDL_UpperBlit(m_surface, &from, destination.m_surface, &to) >= 0;
}

bool _dvkSurface::Fill(uint32_t colour)
{
    if (!m_surface) return false;
    // `colour` is packed 0x00RRGGBB and has to become a pixel value of this surface: 0x00FF8000
    // becomes 0xFC00 in format 1010 (31 << 11 | 32 << 5), and the index of the closest palette
    // entry in 8 bits.
    uint32_t pixel = MapRGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
    return SDL_FillRect(m_surface, nullptr, pixel) == 0;
}

// ---- conversions ----

bool _dvkSurface::ConvertFormat(const _dvkFormat& target)
{
    // The program's own conversions to 8 bits, by source kind (16 bits or more, or fewer) and
    // target format.
    static const struct {
        bool fromTrueColour;
        uint16_t target;
        bool (_dvkSurface::*convert)();
    } ownConversions[] = {
        {true, DVK_FORMAT_PAL8, &_dvkSurface::ConvertToRGB332},
        {true, DVK_FORMAT_RGB332, &_dvkSurface::ConvertToRGB332},
        {true, DVK_FORMAT_GREY8, &_dvkSurface::ConvertToGrey},
        {false, DVK_FORMAT_RGB332, &_dvkSurface::RemapToRGB332},
        {false, DVK_FORMAT_GREY8, &_dvkSurface::RemapToGrey},
    };
    if (!m_surface) return false;
    // The table is searched before the equality test because 8-bit formats compare equal whatever
    // their palette: a paletted surface asked for grey must be remapped, not returned unchanged.
    // With target 1016 it matches no row, passes the equality test and keeps its palette.
    bool trueColour = GetBitsPerPixel() >= 16;
    for (const auto& own : ownConversions)
        if (own.fromTrueColour == trueColour && own.target == target.id) return (this->*own.convert)();
    if (GetFormat() == target) return true;
    return ConvertThroughSDL(target);
}

// Relies on ConvertFormat having checked that a surface is held. The old surface is freed after
// the conversion has succeeded, so a failure leaves the object as it was.
bool _dvkSurface::ConvertThroughSDL(const _dvkFormat& target)
{
    SDL_PixelFormat format;
    memset(&format, 0, sizeof(format));
    format.BitsPerPixel = (Uint8)target.bitsPerPixel;
    format.BytesPerPixel = (Uint8)((target.bitsPerPixel + 7) / 8);
    format.Rmask = target.redMask;
    format.Gmask = target.greenMask;
    format.Bmask = target.blueMask;
    format.Amask = target.alphaMask;
    SDL_Surface* converted = SDL_ConvertSurface(m_surface, &format, m_surface->flags);
    if (!converted) return false;
    SDL_FreeSurface(m_surface);
    m_surface = converted;
    return true;
}

// Pixel must have the size of the source's pixels, because row[x] steps by it. GetRGB applies the
// source's masks, so the different channel orders need no code of their own.
template <typename Pixel>
static void TrueColourToIndexed(const _dvkSurface& source, const uint8_t* from, uint8_t* to,
                                int toPitch, bool grey)
{
    for (int y = 0; y < source.GetHeight(); ++y) {
        const Pixel* row = (const Pixel*)(from + (size_t)y * source.GetPitch());
        uint8_t* out = to + (size_t)y * toPitch;
        for (int x = 0; x < source.GetWidth(); ++x) {
            uint8_t r, g, b;
            source.GetRGB(row[x], &r, &g, &b);
            out[x] = grey ? GreyIndex(r, g, b) : RGB332Index(r, g, b);
        }
    }
}

// Work surface of this surface's size in 8 bits with the 3-3-2 or grey palette.
static _dvkSurface* NewIndexedWork(int width, int height, bool grey, int line)
{
    _dvkSurface* work = DiagNewSurface(MODULE, line, "dest surf");
    // The identifier turns into a _dvkFormat that keeps its id, so CreateSurface fills in the
    // matching palette. The caller releases the result with DiagDeleteSurface.
    if (!work->CreateSurface(width, height, grey ? DVK_FORMAT_GREY8 : DVK_FORMAT_RGB332,
                             MEM_SYSTEM, 0)) {
        DiagDeleteSurface(work);
        return nullptr;
    }
    return work;
}

bool _dvkSurface::ConvertToIndexed(bool grey)
{
    int bytes = GetBytesPerPixel();
    if (bytes < 2 || bytes > 4) return false;
    // No integer type here has three bytes, so 24-bit pixels are first widened to 32. This changes
    // the object itself: if a later step fails, it stays a 32-bit surface.
    if (bytes == 3 && !ConvertFormat(DVK_FORMAT_ARGB8888)) return false;
    _dvkSurface* work = NewIndexedWork(GetWidth(), GetHeight(), grey, grey ? 944 : 832);
    if (!work) return false;
    const uint8_t* from = (const uint8_t*)Lock();
    uint8_t* to = from ? (uint8_t*)work->Lock() : nullptr;
    if (to) {
        if (GetBytesPerPixel() == 2) TrueColourToIndexed<uint16_t>(*this, from, to, work->GetPitch(), grey);
        else TrueColourToIndexed<uint32_t>(*this, from, to, work->GetPitch(), grey);
        work->Unlock();
    }
    if (from) Unlock();
    // Both surfaces are unlocked before the swap. Afterwards `work` is empty and deleting it
    // leaves the pixels alone; after a failed lock the deletion frees them.
    if (to) TakeOver(*work);
    DiagDeleteSurface(work);
    return to != nullptr;
}

bool _dvkSurface::RemapToIndexed(bool grey)
{
    if (GetBitsPerPixel() >= 16) return false;
    _dvkSurface* work = NewIndexedWork(GetWidth(), GetHeight(), grey, grey ? 1120 : 1043);
    if (!work) return false;
    _dvkPalette palette;
    GetPalette(palette);
    uint8_t table[DVK_PALETTE_ENTRIES];
    // The result depends on the index alone, so the 256 entries are converted once and a pixel
    // costs one lookup. An entry of 0x00FF0000 becomes index 85 for grey and 224 for 3-3-2.
    for (int i = 0; i < DVK_PALETTE_ENTRIES; ++i) {
        uint32_t c = palette.Entries()[i];
        uint8_t r = (uint8_t)(c >> 16), g = (uint8_t)(c >> 8), b = (uint8_t)c;
        table[i] = grey ? GreyIndex(r, g, b) : RGB332Index(r, g, b);
    }
    const uint8_t* from = (const uint8_t*)Lock();
    uint8_t* to = from ? (uint8_t*)work->Lock() : nullptr;
    if (to) {
        for (int y = 0; y < GetHeight(); ++y) {
            const uint8_t* in = from + (size_t)y * GetPitch();
            uint8_t* out = to + (size_t)y * work->GetPitch();
            for (int x = 0; x < GetWidth(); ++x) out[x] = table[in[x]];
        }
        work->Unlock();
    }
    if (from) Unlock();
    if (to) TakeOver(*work);
    DiagDeleteSurface(work);
    return to != nullptr;
}

bool _dvkSurface::ConvertToRGB332() { return ConvertToIndexed(false); }
bool _dvkSurface::ConvertToGrey() { return ConvertToIndexed(true); }
bool _dvkSurface::RemapToRGB332() { return RemapToIndexed(false); }
bool _dvkSurface::RemapToGrey() { return RemapToIndexed(true); }

// Copies into new memory of the requested kind and swaps it in at the end, so a failed creation or
// copy leaves the old pixels in place. The palette is read before TakeOver, which frees it with
// the old surface.
bool _dvkSurface::MoveToMemory(int memoryKind, int flags)
{
    if (!m_surface) return false;
    _dvkSurface* work = DiagNewSurface(MODULE, 1282, "dest surface");
    bool done = work->CreateSurface(GetWidth(), GetHeight(), GetFormat(), memoryKind, flags) &&
                CopyPixels(*this, *work);
    if (done) {
        _dvkPalette palette;
        GetPalette(palette);
        work->SetPalette(palette);
        TakeOver(*work);
    }
    DiagDeleteSurface(work);
    return done;
}

// ---- resize and crop ----

template <typename Pixel>
static void ScaleRows(const uint8_t* from, int fromPitch, int fromWidth, int rows, uint8_t* to,
                      int toPitch, int toWidth)
{
    // The step counts 1/1024 source pixels and is rounded down, so the last position stays below
    // fromWidth. From 3 to 2 pixels it is 1536 and columns 0 and 1 are read; from 2 to 3 it is 682
    // and columns 0, 0 and 1 are read.
    uint32_t step = (uint32_t)(fromWidth * 1024.0 / toWidth);
    for (int y = 0; y < rows; ++y) {
        const Pixel* in = (const Pixel*)(from + (size_t)y * fromPitch);
        Pixel* out = (Pixel*)(to + (size_t)y * toPitch);
        uint32_t p = 0;
        for (int x = 0; x < toWidth; ++x, p += step) out[x] = in[p >> RESIZE_FRACTION_BITS];
    }
}

static void ScaleColumns(const uint8_t* from, int fromPitch, int fromHeight, uint8_t* to,
                         int toPitch, int toHeight, size_t rowBytes)
{
    // The stepping of ScaleRows applied to whole rows: from 80 to 160 rows the step is 512 and
    // each source row is used twice.
    uint32_t step = (uint32_t)(fromHeight * 1024.0 / toHeight);
    uint32_t t = 0;
    for (int y = 0; y < toHeight; ++y, t += step)
        memcpy(to + (size_t)y * toPitch, from + (size_t)(t >> RESIZE_FRACTION_BITS) * fromPitch,
               rowBytes);
}

// Horizontal pass of Resize into `work` (width x this height).
static bool ScaleHorizontally(_dvkSurface& source, _dvkSurface& work)
{
    const uint8_t* from = (const uint8_t*)source.Lock();
    uint8_t* to = from ? (uint8_t*)work.Lock() : nullptr;
    if (to) {
        int bytes = source.GetBytesPerPixel();
        auto scale = bytes == 1 ? ScaleRows<uint8_t> : bytes == 2 ? ScaleRows<uint16_t> : ScaleRows<uint32_t>;
        scale(from, source.GetPitch(), source.GetWidth(), source.GetHeight(), to, work.GetPitch(),
              work.GetWidth());
        work.Unlock();
    }
    if (from) source.Unlock();
    return to != nullptr;
}

static bool ScaleVertically(_dvkSurface& source, _dvkSurface& work)
{
    const uint8_t* from = (const uint8_t*)source.Lock();
    uint8_t* to = from ? (uint8_t*)work.Lock() : nullptr;
    if (to) {
        ScaleColumns(from, source.GetPitch(), source.GetHeight(), to, work.GetPitch(),
                     work.GetHeight(), (size_t)work.GetWidth() * work.GetBytesPerPixel());
        work.Unlock();
    }
    if (from) source.Unlock();
    return to != nullptr;
}

bool _dvkSurface::Resize(int width, int height)
{
    if (!m_surface) return false;
    if (width == GetWidth() && height == GetHeight()) return true;
    if (width < 1 || height < 1) return false;
    int bytes = GetBytesPerPixel();
    // ScaleRows is used with pixel types of 1, 2 and 4 bytes, so 24-bit surfaces are refused and
    // have to be converted beforehand.
    if (bytes != 1 && bytes != 2 && bytes != 4) return false;
    _dvkFormat format = GetFormat();
    _dvkPalette palette;
    GetPalette(palette);

    // The first pass changes the width, the second the height: 100 x 80 to 50 x 160 goes through a
    // 50 x 80 surface. This surface is just read until both passes succeed, so a failure up to
    // there leaves it intact.
    _dvkSurface* wide = DiagNewSurface(MODULE, 1352, "tmp_resize_surf");
    bool done = wide->CreateSurface(width, GetHeight(), format, MEM_SYSTEM, 0) &&
                ScaleHorizontally(*this, *wide);
    _dvkSurface* final = done ? DiagNewSurface(MODULE, 1436, "finalsurf_resize_surf") : nullptr;
    done = done && final->CreateSurface(width, height, format, MEM_SYSTEM, 0) &&
           ScaleVertically(*wide, *final);
    DiagDeleteSurface(wide);
    if (!done) {
        DiagDeleteSurface(final);
        return false;
    }
    final->SetPalette(palette);
    // From here the old pixels are gone, so a failed creation cannot go back to them; Reset then
    // also drops the console. On success the palette has to be set again, since a format from
    // GetFormat starts it black.
    if (!CreateSurface(width, height, format, MEM_SYSTEM, 0)) {
        Reset();
        DiagDeleteSurface(final);
        return false;
    }
    done = final->Blit(*this, 0, 0);
    SetPalette(palette);
    DiagDeleteSurface(final);
    return done;
}

// Copies `source` of an 8-bit surface to (0, 0) of `work` by index, clipped as SDL clips a blit.
static bool CopyIndexedSource(_dvkSurface& from, const _dvkRect& source, _dvkSurface& work)
{
    // A source starting left of or above the surface moves the target instead: x = -10 with w = 50
    // copies up to 40 columns to column 10 of `work`, and the uncovered part stays blank.
    int x = source.x, y = source.y, w = source.w, h = source.h, toX = 0, toY = 0;
    if (x < 0) { w += x; toX = -x; x = 0; }
    if (y < 0) { h += y; toY = -y; y = 0; }
    w = std::min(w, from.GetWidth() - x);
    h = std::min(h, from.GetHeight() - y);
    const uint8_t* in = (const uint8_t*)from.Lock();
    uint8_t* out = in ? (uint8_t*)work.Lock() : nullptr;
    if (out && w > 0 && h > 0)
        CopyIndexedRect(in + (size_t)y * from.GetPitch() + x, from.GetPitch(), w, h, toX, toY, out,
                        work.GetPitch(), work.GetWidth(), work.GetHeight());
    if (out) work.Unlock();
    if (in) from.Unlock();
    return out != nullptr;
}

bool _dvkSurface::Crop(const _dvkRect& rect)
{
    if (!m_surface) return false;
    _dvkRect whole = GetRect();
    if (rect.x == 0 && rect.y == 0 && rect.w == whole.w && rect.h == whole.h) return true;
    if (rect.w < 1 || rect.h < 1) return false;
    _dvkFormat format = GetFormat();
    _dvkPalette palette;
    GetPalette(palette);

    _dvkSurface* work = DiagNewSurface(MODULE, 1565, "tmp_surf");
    // The new surface gets the full requested size, while the source is limited to this surface's:
    // 200 wide from a 100 wide image copies at most 100 columns and leaves the rest blank.
    _dvkRect source = {rect.x, rect.y, std::min(rect.w, whole.w), std::min(rect.h, whole.h)};
    _dvkRect target = {0, 0, source.w, source.h};
    bool done = work->CreateSurface(rect.w, rect.h, format, MEM_SYSTEM, 0);
    // An 8-bit crop keeps its indices and palette instead of going through SDL's colour mapping.
    if (done && GetBitsPerPixel() == 8) done = CopyIndexedSource(*this, source, *work);
    else if (done) done = CopyingBlit(*this, [&] { return BlitRect(*work, source, target); });
    if (!done) {
        DiagDeleteSurface(work);
        return false;
    }
    // Until this call the pixels were just read, so the failures above leave them unchanged. It
    // frees them, and a failure here leaves the object empty.
    if (!CreateSurface(rect.w, rect.h, format, MEM_SYSTEM, 0)) {
        Reset();
        DiagDeleteSurface(work);
        return false;
    }
    SetPalette(palette);
    done = work->Blit(*this, 0, 0);
    DiagDeleteSurface(work);
    return done;
}
