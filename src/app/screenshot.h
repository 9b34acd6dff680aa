// screenshot: writes pictures of the frame buffer as PNG files, for automated runs.
// Needs: libpng, OpenGL.
#pragma once

#include <cstdint>

// Writes `width` x `height` RGB pixels, rows top to bottom, as an 8-bit RGB PNG at `path`.
// False when the file cannot be written.
bool WritePng(const char* path, int width, int height, const uint8_t* rgb);

// Reads the current OpenGL draw buffer (`width` x `height` from the bottom-left corner) and
// writes it with the top row first. False when the file cannot be written.
bool SaveFrameBuffer(const char* path, int width, int height);
