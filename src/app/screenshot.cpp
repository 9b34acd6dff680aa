// screenshot: frame buffer to PNG through libpng; see screenshot.h.
#include "app/screenshot.h"

#include <GL/gl.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <vector>

// Encodes RGB rows through libpng; SaveFrameBuffer reads the frame buffer, puts the top row first
// and ends by calling this. libpng reports an error by jumping back to the setjmp line, which then
// takes the branch that clears ok. Success and failure both go on to free the structures and close
// the file.
bool WritePng(const char* path, int width, int height, const uint8_t* rgb)
{
    FILE* file = fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) png_write_row(png, rgb + (size_t)y * width * 3);
        png_write_end(png, nullptr);
    } else {
        ok = false;
    }
    png_destroy_write_struct(&png, &info);
    // fclose stands first so that the file is closed even when ok is false; a failure to write the
    // last buffered bytes also gives false.
    return fclose(file) == 0 && ok;
}

bool SaveFrameBuffer(const char* path, int width, int height)
{
    if (width <= 0 || height <= 0) return false;
    size_t rowBytes = (size_t)width * 3;
    std::vector<uint8_t> bottomUp(rowBytes * height), topDown(rowBytes * height);
    // OpenGL pads rows to 4 bytes by default: a width of 801 would take 2404 bytes a row instead
    // of the 2403 counted in rowBytes, and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    // OpenGL delivers the bottom row first. With a height of 480, row 0 of the picture comes from
    // row 479 of the buffer.
    for (int y = 0; y < height; ++y)
        std::copy(bottomUp.begin() + (height - 1 - y) * rowBytes,
                  bottomUp.begin() + (height - y) * rowBytes, topDown.begin() + y * rowBytes);
    return WritePng(path, width, height, topDown.data());
}
