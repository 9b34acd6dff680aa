// modimage: tells whether a module image holds everything its own header declares. The decoder
// fills in silence for a module cut short; the player refuses such an image instead, so a
// damaged tune is reported rather than played in part. Only the layout sizes are read (pattern,
// instrument and sample blocks), never the music itself.
// Needs: nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// True when the `size` bytes at `image`, a module of type `type` ("mod", "xm" or "it", as the
// decoder named it) with `channels` channels, contain every block the header declares. Any other
// type is taken as complete. Reads only inside the image.
bool ModuleImageComplete(const uint8_t* image, size_t size, const char* type, int channels);
