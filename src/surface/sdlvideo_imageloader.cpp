// sdlvideo_imageloader: PNG, BMP and TGA decoders into surfaces and the archive loaders; see
// sdlvideo_imageloader.h. Needs libpng, SDL 1.2, the archive (program archive, mbinfile) and the
// diagnosing allocator.
#include "surface/sdlvideo_imageloader.h"

#include <SDL.h>
#include <png.h>

#include <cstdint>
#include <cstring>

#include "archive/binfile.h"
#include "archive/cfl.h"
#include "base/diagalloc.h"
#include "surface/sdlvideo_surface.h"

#define MODULE "sdlvideo_imageloader"
#define PNG_SIGNATURE_BYTES 4
#define MEMBER_SLACK 128
#define TGA_HEADER_BYTES 18
#define TGA_TOP_DOWN 0x20
#define BMP_FILE_HEADER_BYTES 14
#define BMP_OS2_HEADER_BYTES 12
#define BMP_INFO_HEADER_BYTES 40
// Largest output of deflate per input byte: no PNG of fewer bytes can hold more pixel data.
#define DEFLATE_MAX_RATIO 1032

// One decoder and the allocation line of its archive wrapper's member buffer.
struct ImageDecoder {
    // The decoders share a contract that the loaders rely on: they free the surface first, seek to
    // the file's start themselves, and return false with the surface freed.
    bool (*decode)(binfile* file, _dvkSurface* surface);
    int memberLine;
};

// State of one PNG decode, kept in memory so that it survives libpng's error return.
struct PNGDecode {
    binfile* file;
    _dvkSurface* surface;
    png_structp png;
    png_infop info;
    // Null unless a row array is currently allocated; LoadPNGFile frees whatever is left here.
    png_bytep* rows;
    // True only between Lock and Unlock, so that LoadPNGFile knows whether an error left the
    // surface locked.
    bool locked;
};

// The TGA header fields the decoder uses.
struct TGAHeader {
    int idLength, mapType, imageType, mapLength, mapEntryBits, width, height, depth, descriptor;
};

// Bits per pixel to surface format, for TGA pixels, TGA colour map entries and PNG colour types.
struct FormatByKey {
    int key, format;
};

// The fixed order in which images are tried.
static const ImageDecoder decoders[] = {
    {LoadPNGFile, 73},
    {LoadBMPFile, 1186},
    {LoadTGAFile, 666},
};

// Formats by TGA pixel depth, TGA colour map entry size and PNG colour type.
static const FormatByKey tgaPixelFormats[] = {
    {8, DVK_FORMAT_PAL8}, {16, DVK_FORMAT_RGB555}, {24, DVK_FORMAT_RGB888}, {32, DVK_FORMAT_ARGB8888}};
static const FormatByKey tgaMapFormats[] = {
    {16, DVK_FORMAT_RGB555}, {24, DVK_FORMAT_RGB888}, {32, DVK_FORMAT_ARGB8888}};
static const FormatByKey pngFormats[] = {
    {PNG_COLOR_TYPE_GRAY, DVK_FORMAT_PAL8}, {PNG_COLOR_TYPE_PALETTE, DVK_FORMAT_PAL8},
    {PNG_COLOR_TYPE_RGB, DVK_FORMAT_RGB888}, {PNG_COLOR_TYPE_RGB_ALPHA, DVK_FORMAT_ARGB8888}};

// Returns 0 for a key without a row, which the callers treat as an unsupported image; a TGA depth
// of 15 is refused this way.
template <size_t N> static int FormatFor(const FormatByKey (&table)[N], int key)
{
    for (const FormatByKey& entry : table)
        if (entry.key == key) return entry.format;
    return 0;
}

static bool SideAcceptable(int64_t side)
{
    return side >= 1 && side <= IMAGE_MAX_SIDE;
}

static uint32_t ReadLE(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    // Starts at the highest byte, so 34 12 gives 0x1234. The result holds at most four bytes.
    for (int i = bytes - 1; i >= 0; --i) value = (value << 8) | p[i];
    return value;
}

void LowerCaseName(char* name)
{
    // Accepts null, changes only the ASCII letters A to Z, and writes into the caller's buffer,
    // which must therefore be writable.
    for (; name && *name; ++name)
        if (*name >= 'A' && *name <= 'Z') *name = (char)(*name - 'A' + 'a');
}

// ---- PNG ----

static void PNGReadData(png_structp png, png_bytep data, png_size_t length)
{
    binfile* file = (binfile*)png_get_io_ptr(png);
    if (!file) png_error(png, "\npng: not valid callback file ptr!");
    // A short read counts as an error. png_error does not return: it jumps to the setjmp in
    // DecodePNG.
    if (length > INT32_MAX || file->Read(data, (int32_t)length) < (int32_t)length)
        png_error(png, "\npng: fatal error reading png file!");
}

// Sets the PLTE chunk's colours on the surface (the other entries 0); false when libpng gives no
// colour array.
static bool ApplyPNGPalette(PNGDecode* d)
{
    png_colorp colours = nullptr;
    int count = 0;
    if (!png_get_PLTE(d->png, d->info, &colours, &count) || !colours) return false;
    _dvkPalette palette;
    uint32_t* entries = palette.Lock();
    // Entries are 0x00RRGGBB, so red 255, green 128, blue 0 becomes 0x00FF8000. The second bound
    // keeps the loop inside the palette.
    for (int i = 0; i < count && i < DVK_PALETTE_ENTRIES; ++i)
        entries[i] = ((uint32_t)colours[i].red << 16) | ((uint32_t)colours[i].green << 8) |
                     colours[i].blue;
    palette.Unlock();
    d->surface->SetPalette(palette);
    return true;
}

static void ApplyGreyRamp(_dvkSurface* surface)
{
    _dvkPalette palette;
    palette.SetGreyRamp();
    surface->SetPalette(palette);
}

// Everything between libpng's error return point and the end of the image. libpng errors jump
// back here; the caller releases what `d` holds.
static bool DecodePNG(PNGDecode* d)
{
    // Must come before the libpng calls below, since their errors land here. Locals changed after
    // setjmp have no reliable value after the jump, so whatever needs releasing is kept in d.
    if (setjmp(png_jmpbuf(d->png))) return false;
    png_set_read_fn(d->png, d->file, PNGReadData);
    // LoadPNGFile has already consumed these four bytes; libpng must be told, or it would look for
    // the full signature at the current position.
    png_set_sig_bytes(d->png, PNG_SIGNATURE_BYTES);
    png_set_user_limits(d->png, IMAGE_MAX_SIDE, IMAGE_MAX_SIDE);
    png_read_info(d->png, d->info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0;
    png_get_IHDR(d->png, d->info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    // A header claiming more pixel data than the rest of the file can inflate to is a truncated
    // image; it fails here, before its surface is allocated.
    uint64_t rawBytes = (uint64_t)png_get_rowbytes(d->png, d->info) * height;
    uint64_t remaining = (uint64_t)(d->file->Size() - d->file->Tell());
    // With 100 bytes left, up to 100 * 1032 + 1032 = 104232 bytes of pixels are accepted. The row
    // size is taken before any transformation is requested, so it describes the data as stored in
    // the file.
    if (rawBytes > remaining * DEFLATE_MAX_RATIO + DEFLATE_MAX_RATIO)
        png_error(d->png, "\npng: fatal error reading png file!");
    if (depth == 16) {
        png_set_strip_16(d->png);
        // The local depth follows the requested transformation, so the check below sees the depth
        // the rows will have.
        depth = 8;
    } else if (depth == 1 || depth == 2 || depth == 4) {
        // Expands packed samples to one byte per pixel, as the 8-bit palette format needs.
        png_set_packing(d->png);
        depth = 8;
    }
    if (depth != 8) png_error(d->png, "\npng: bad image bit depth");
    if (colourType == PNG_COLOR_TYPE_RGB || colourType == PNG_COLOR_TYPE_RGB_ALPHA)
        png_set_bgr(d->png);
    // Lets png_read_image run all the passes of an interlaced file. It has to be requested before
    // png_read_update_info.
    png_set_interlace_handling(d->png);
    // From here png_get_rowbytes reports the size after the transformations, which the pitch check
    // below depends on.
    png_read_update_info(d->png, d->info);

    int format = FormatFor(pngFormats, colourType);
    // Grey with alpha has no row in the table and ends here.
    if (!format) png_error(d->png, "\npng: bad image color type");
    if (!SideAcceptable(width) || !SideAcceptable(height) ||
        !d->surface->CreateSurface((int)width, (int)height, format, MEM_SYSTEM, 0))
        png_error(d->png, "\npng: error initializing surface");
    // The helper reports failure by return value and the error is raised here, once its palette
    // object is gone; a jump past a live object with a destructor would be undefined.
    if (png_get_valid(d->png, d->info, PNG_INFO_PLTE) && !ApplyPNGPalette(d))
        png_error(d->png, "\npng: error locking palette");
    if (colourType == PNG_COLOR_TYPE_GRAY) ApplyGreyRamp(d->surface);
    // libpng writes a full row through each row pointer, so a shorter pitch would let one row run
    // into the next and the last one past the pixels.
    if ((png_size_t)d->surface->GetPitch() < png_get_rowbytes(d->png, d->info))
        png_error(d->png, "\npng: image pitch too short");

    uint8_t* pixels = (uint8_t*)d->surface->Lock();
    if (!pixels) png_error(d->png, "\npng: error locking surface");
    // Set straight after the lock, so that an error in png_read_image still leads to an unlock.
    d->locked = true;
    d->rows = (png_bytep*)DiagCalloc(height, sizeof(png_bytep), MODULE, 553, "png_row_pointers");
    for (png_uint_32 i = 0; i < height; ++i) d->rows[i] = pixels + (size_t)d->surface->GetPitch() * i;
    png_read_image(d->png, d->rows);
    DiagFree(d->rows, MODULE, 563);
    // Cleared so that LoadPNGFile does not free the same array a second time.
    d->rows = nullptr;
    d->surface->Unlock();
    d->locked = false;
    // An error in the chunks after the pixels still fails the load, although the image is already
    // complete.
    png_read_end(d->png, nullptr);
    return true;
}

bool LoadPNGFile(binfile* file, _dvkSurface* surface)
{
    if (!surface) return false;
    surface->FreeSurface();
    uint8_t signature[PNG_SIGNATURE_BYTES];
    if (!file || file->Seek(0) != 0 || file->Read(signature, PNG_SIGNATURE_BYTES) != PNG_SIGNATURE_BYTES ||
        png_sig_cmp(signature, 0, PNG_SIGNATURE_BYTES) != 0)
        return false;
    PNGDecode d = {file, surface, nullptr, nullptr, nullptr, false};
    // With no handlers given, libpng's default error handler jumps to the buffer that DecodePNG
    // sets.
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!d.png) return false;
    d.info = png_create_info_struct(d.png);
    bool done = d.info && DecodePNG(&d);
    // Success and failure share this clean-up: after a complete decode rows is null and locked is
    // false, and after an error they show how far it got.
    DiagFree(d.rows, MODULE, 563);
    if (d.locked) surface->Unlock();
    png_destroy_read_struct(&d.png, d.info ? &d.info : nullptr, nullptr);
    if (!done) surface->FreeSurface();
    return done;
}

// ---- TGA ----

static bool ReadTGAHeader(binfile* file, TGAHeader* h)
{
    uint8_t b[TGA_HEADER_BYTES];
    if (file->Seek(0) != 0 || file->Read(b, TGA_HEADER_BYTES) != TGA_HEADER_BYTES) return false;
    *h = {b[0], b[1], b[2], (int)ReadLE(b + 5, 2), b[7], (int)ReadLE(b + 12, 2),
          (int)ReadLE(b + 14, 2), b[16], b[17]};
    return true;
}

static int64_t TGAMapBytes(const TGAHeader& h)
{
    // 256 entries of 24 bits take 768 bytes. The length field is ignored when the header declares
    // no map.
    return h.mapType ? (int64_t)h.mapLength * h.mapEntryBits / 8 : 0;
}

// Reads the colour map into a palette of the image surface; false on any failure.
static bool ReadTGAColourMap(binfile* file, const TGAHeader& h, _dvkSurface* image)
{
    int format = FormatFor(tgaMapFormats, h.mapEntryBits);
    if (h.mapLength > DVK_PALETTE_ENTRIES || !format) return false;
    // The map is loaded as an image one row high, so the surface's own format conversion turns 16,
    // 24 or 32-bit entries into 32-bit ones.
    _dvkSurface map;
    if (!map.CreateSurface(h.mapLength, 1, format, MEM_SYSTEM, 0)) return false;
    int32_t start = TGA_HEADER_BYTES + h.idLength;
    int32_t bytes = (int32_t)TGAMapBytes(h);
    void* pixels = map.Lock();
    bool read = pixels && file->Seek(start) == start && file->ReadAll(pixels, bytes);
    // The first lock ends before the conversion, and the converted pixels are fetched with a new
    // lock; the old pointer is not used again.
    if (pixels) map.Unlock();
    if (!read || !map.ConvertFormat(DVK_FORMAT_ARGB8888)) return false;
    const uint32_t* converted = (const uint32_t*)map.Lock();
    if (!converted) return false;
    _dvkPalette palette;
    uint32_t* entries = palette.Lock();
    for (int i = 0; i < h.mapLength; ++i) entries[i] = converted[i];
    palette.Unlock();
    map.Unlock();
    image->SetPalette(palette);
    return true;
}

// Reads the pixel rows into the locked image; false on a short read.
static bool ReadTGAPixels(binfile* file, const TGAHeader& h, _dvkSurface* image, uint8_t* pixels)
{
    // Pixels follow the header, the id field and the colour map: with no id and 256 map entries of
    // 24 bits they start at 18 + 768 = 786.
    int32_t start = (int32_t)(TGA_HEADER_BYTES + h.idLength + TGAMapBytes(h));
    if (file->Seek(start) != start) return false;
    int32_t rowBytes = h.width * image->GetBytesPerPixel();
    bool topDown = (h.descriptor & TGA_TOP_DOWN) != 0;
    for (int i = 0; i < h.height; ++i) {
        // Without the top-down bit the first row in the file is the bottom one, so three rows go
        // to 2, 1 and 0.
        int row = topDown ? i : h.height - 1 - i;
        // Rows are packed in the file but lie a pitch apart on the surface, so they are read one
        // at a time.
        if (!file->ReadAll(pixels + (size_t)row * image->GetPitch(), rowBytes)) return false;
    }
    return true;
}

static bool DecodeTGA(binfile* file, _dvkSurface* surface)
{
    TGAHeader h;
    if (!ReadTGAHeader(file, &h)) return false;
    int format = FormatFor(tgaPixelFormats, h.depth);
    if (!format || !SideAcceptable(h.width) || !SideAcceptable(h.height)) return false;
    // The whole image must be in the file before anything is allocated for it.
    int64_t end = TGA_HEADER_BYTES + h.idLength + TGAMapBytes(h) +
                  (int64_t)h.width * h.height * (h.depth / 8);
    // A 64 by 64 image of 24 bits without id or map needs 18 + 12288 = 12306 bytes. The sum is
    // done in 64 bits so that large sides cannot overflow it.
    if (end > file->Size()) return false;
    if (!surface->CreateSurface(h.width, h.height, format, MEM_SYSTEM, 0)) return false;
    // Failing here leaves a created surface behind, which LoadTGAFile frees.
    if (h.mapType && h.mapLength && !ReadTGAColourMap(file, h, surface)) return false;
    uint8_t* pixels = (uint8_t*)surface->Lock();
    if (!pixels) return false;
    // Only the uncompressed colour-mapped (1) and true-colour (2) types are read. The result is
    // kept until after Unlock, so a short read does not leave the surface locked.
    bool done = (h.imageType == 1 || h.imageType == 2) && ReadTGAPixels(file, h, surface, pixels);
    surface->Unlock();
    return done;
}

bool LoadTGAFile(binfile* file, _dvkSurface* surface)
{
    if (!surface) return false;
    surface->FreeSurface();
    if (!file) return false;
    // The decoder compares no signature; other files are turned away only by its header, size and
    // type checks, which is a reason to try it after the formats that have one.
    bool done = DecodeTGA(file, surface);
    if (!done) surface->FreeSurface();
    return done;
}

// ---- BMP ----

static binfile* StreamFile(SDL_RWops* stream)
{
    return (binfile*)stream->hidden.unknown.data1;
}

static int SDLCALL StreamSeek(SDL_RWops* stream, int offset, int whence)
{
    binfile* file = StreamFile(stream);
    if (!file) return -1;
    // SDL expects the new position back, and it asks for the current one by seeking 0 from here.
    if (whence == RW_SEEK_CUR) return file->SeekRelative(offset);
    if (whence == RW_SEEK_END) return file->SeekFromEnd(offset);
    return file->Seek(offset);
}

static int SDLCALL StreamRead(SDL_RWops* stream, void* destination, int size, int count)
{
    binfile* file = StreamFile(stream);
    if (!file) return 0;
    // The product is formed in 64 bits and checked before it is narrowed to the 32-bit count that
    // Read takes.
    int64_t bytes = (int64_t)size * count;
    if (size < 0 || count < 0 || bytes > INT32_MAX) return -1;
    // All or nothing: 100 items of 4 bytes with only 399 bytes left give -1, not 99.
    return file->Read(destination, (int32_t)bytes) == bytes ? count : -1;
}

static int SDLCALL StreamWrite(SDL_RWops*, const void*, int, int)
{
    return -1;
}

static int SDLCALL StreamClose(SDL_RWops*)
{
    // Leaves the file open, as it belongs to the caller of LoadBMPFile.
    return 0;
}

// Checks the BMP headers against the file before SDL's reader sees it: the sizes, a colour table
// that fits its bit depth and the file, and pixel rows that are all in the file.
static bool BMPHeadersSound(binfile* file)
{
    // Zero-filled because a file with the 12-byte header may end before all 54 bytes are read.
    uint8_t b[BMP_FILE_HEADER_BYTES + BMP_INFO_HEADER_BYTES] = {};
    if (file->Seek(0) != 0) return false;
    int32_t got = file->Read(b, (int32_t)sizeof(b));
    if (got < BMP_FILE_HEADER_BYTES + BMP_OS2_HEADER_BYTES || b[0] != 'B' || b[1] != 'M') return false;
    // Read as unsigned into 64 bits, so a huge offset stays positive and fails the size test at
    // the end.
    int64_t dataStart = ReadLE(b + 10, 4);
    int64_t headerBytes = ReadLE(b + 14, 4);
    bool os2 = headerBytes == BMP_OS2_HEADER_BYTES;
    // Accepts either the 12-byte header or one of at least 40 bytes, and for the latter all 54
    // bytes must have been read.
    if (!os2 && (headerBytes < BMP_INFO_HEADER_BYTES || got < (int32_t)sizeof(b))) return false;
    int64_t width = os2 ? (int16_t)ReadLE(b + 18, 2) : (int32_t)ReadLE(b + 18, 4);
    int64_t height = os2 ? (int16_t)ReadLE(b + 20, 2) : (int32_t)ReadLE(b + 22, 4);
    int bits = (int)ReadLE(b + (os2 ? 24 : 28), 2);
    int64_t colours = os2 ? 0 : ReadLE(b + 46, 4);
    // A negative height marks rows stored top down. In 64 bits even the smallest 32-bit value can
    // be negated.
    if (height < 0) height = -height;
    if (!SideAcceptable(width) || !SideAcceptable(height)) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    if (bits <= 8 && colours > (1 << bits)) return false;
    // A count of 0 means a full table, so 4 bits give 16 colours.
    if (bits <= 8 && colours == 0) colours = 1 << bits;
    // Table entries take three bytes after the short header and four otherwise. An 8-bit image
    // with a 40-byte header and a full table ends it at 14 + 40 + 1024 = 1078.
    int64_t tableEnd = BMP_FILE_HEADER_BYTES + headerBytes + colours * (os2 ? 3 : 4);
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, which round
    // up to 16 bytes.
    int64_t rowBytes = (width * bits + 31) / 32 * 4;
    return tableEnd <= file->Size() && dataStart + rowBytes * height <= file->Size();
}

bool LoadBMPFile(binfile* file, _dvkSurface* surface)
{
    if (!surface) return false;
    surface->FreeSurface();
    // The header check has moved the file position, so it is reset before SDL reads from the
    // start.
    if (!file || !BMPHeadersSound(file) || file->Seek(0) != 0) return false;
    SDL_RWops stream;
    memset(&stream, 0, sizeof(stream));
    stream.seek = StreamSeek;
    stream.read = StreamRead;
    stream.write = StreamWrite;
    stream.close = StreamClose;
    stream.hidden.unknown.data1 = file;
    // The 0 tells SDL not to close the stream, which lives on this function's stack.
    SDL_Surface* image = SDL_LoadBMP_RW(&stream, 0);
    if (!image) return false;
    surface->AdoptSDLSurface(image);
    return true;
}

// ---- archive members and LoadImage ----

static bool LoadMember(const char* name, _dvkSurface* surface, const ImageDecoder& decoder)
{
    if (!name || !programArchive.Exists(name)) return false;
    int64_t size = programArchive.GetSize(name);
    // The upper bound keeps size plus slack within 32 bits.
    if (size <= 0 || size > INT32_MAX - MEMBER_SLACK) return false;
    uint32_t capacity = (uint32_t)size + MEMBER_SLACK;
    uint8_t* buffer = (uint8_t*)DiagMalloc(capacity, MODULE, decoder.memberLine, "membuf");
    bool done = false;
    if (programArchive.ExtractInto(name, buffer, capacity) == (uint32_t)size) {
        mbinfile file;
        // The memory file gets the member's real size, so the slack bytes are never read as image
        // data.
        file.OpenMemory(buffer, (int32_t)size, 0);
        done = decoder.decode(&file, surface);
        // Closed before the buffer is freed, because the file reads from that buffer.
        file.Close();
    }
    DiagFree(buffer, MODULE, decoder.memberLine);
    return done;
}

// These three wrappers pick decoders by position, so reordering the table would change which
// format each one loads, as well as the order of trial.
bool LoadPNGMember(const char* name, _dvkSurface* surface) { return LoadMember(name, surface, decoders[0]); }
bool LoadBMPMember(const char* name, _dvkSurface* surface) { return LoadMember(name, surface, decoders[1]); }
bool LoadTGAMember(const char* name, _dvkSurface* surface) { return LoadMember(name, surface, decoders[2]); }

bool _dvkSurface::LoadImage(char* name, int memoryKind, int)
{
    // Changes the caller's string in place, before the name is looked up in the archive.
    LowerCaseName(name);
    FreeSurface();
    for (const ImageDecoder& decoder : decoders) {
        if (LoadMember(name, this, decoder)) break;
        FreeSurface();
    }
    if (m_surface && memoryKind == MEM_VIDEO) MoveToMemory(MEM_VIDEO, 0);
    // Success is judged by the surface that is left, not by the result of the move to video
    // memory.
    return m_surface != nullptr;
}

bool _dvkSurface::LoadImageFrom(binfile* file, int memoryKind)
{
    FreeSurface();
    for (const ImageDecoder& decoder : decoders) {
        // The same file is handed to each decoder in turn, which works because each one seeks back
        // to its start.
        if (decoder.decode(file, this)) break;
        FreeSurface();
    }
    if (m_surface && memoryKind == MEM_VIDEO) MoveToMemory(MEM_VIDEO, 0);
    return m_surface != nullptr;
}
