// Fuzz target: module images through the music layer (decoder, layout check, mixing) and the
// layout check alone for each format, so that it sees images the decoder would refuse first.

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "music/modimage.h"
#include "music/music.h"

#define FUZZ_RENDER_FRAMES 4410

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool open = MusicOpenOffline();
  if (!open) return 0;
  for (const char* type : {"mod", "xm", "it"}) ModuleImageComplete(data, size, type, 4);
  if (MusicLoad(data, size)) {
    static int16_t out[FUZZ_RENDER_FRAMES * MUSIC_CHANNELS];
    MusicPlay();
    MusicRender(out, FUZZ_RENDER_FRAMES);
  }
  MusicUnload();
  return 0;
}
