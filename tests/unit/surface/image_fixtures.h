// Small image files made in memory for the loader tests and the fuzz corpus: PNG through libpng,
// TGA and BMP byte by byte.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace fixtures {

typedef std::vector<uint8_t> Bytes;

// A PNG of `width` x `height` with rows of packed sample bytes as libpng takes them.
inline Bytes MakePNG(int width, int height, int colourType, int depth, const Bytes& samples,
                     const std::vector<png_color>& palette = {}, bool interlaced = false)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return Bytes();
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            Bytes* o = (Bytes*)png_get_io_ptr(p);
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty()) png_set_PLTE(png, info, palette.data(), (int)palette.size());
    png_write_info(png, info);
    size_t rowBytes = samples.size() / height;
    std::vector<png_bytep> rows(height);
    for (int y = 0; y < height; ++y) rows[y] = (png_bytep)samples.data() + y * rowBytes;
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

inline void PutLE(Bytes& b, size_t at, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i) b[at + i] = (uint8_t)(v >> (8 * i));
}

// A TGA header of 18 bytes, an ID field of `idLength` bytes, a colour map and pixel bytes.
inline Bytes MakeTGA(int imageType, int width, int height, int depth, int descriptor,
                     const Bytes& pixels, int idLength = 0, int mapLength = 0, int mapBits = 0,
                     const Bytes& map = {})
{
    Bytes b(18, 0);
    b[0] = (uint8_t)idLength;
    b[1] = mapLength ? 1 : 0;
    b[2] = (uint8_t)imageType;
    PutLE(b, 5, mapLength, 2);
    b[7] = (uint8_t)mapBits;
    PutLE(b, 12, width, 2);
    PutLE(b, 14, height, 2);
    b[16] = (uint8_t)depth;
    b[17] = (uint8_t)descriptor;
    for (int i = 0; i < idLength; ++i) b.push_back((uint8_t)('A' + i));
    b.insert(b.end(), map.begin(), map.end());
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

// An uncompressed bottom-up BMP with a 40-byte header; `rows` are top row first, each already
// padded to 4 bytes; `palette` holds B, G, R, 0 quads for 8-bit images.
inline Bytes MakeBMP(int width, int height, int bits, const std::vector<Bytes>& rows,
                     const Bytes& palette = {})
{
    Bytes b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    uint32_t dataStart = 54 + (uint32_t)palette.size();
    PutLE(b, 10, dataStart, 4);
    PutLE(b, 14, 40, 4);
    PutLE(b, 18, width, 4);
    PutLE(b, 22, height, 4);
    PutLE(b, 26, 1, 2);
    PutLE(b, 28, bits, 2);
    PutLE(b, 46, palette.empty() ? 0 : (uint32_t)palette.size() / 4, 4);
    b.insert(b.end(), palette.begin(), palette.end());
    for (int y = height - 1; y >= 0; --y) b.insert(b.end(), rows[y].begin(), rows[y].end());
    PutLE(b, 2, (uint32_t)b.size(), 4);
    return b;
}

}  // namespace fixtures
