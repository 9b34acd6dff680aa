// tunerender: builds tune sources as the data build does and renders them, to listen to and to
// measure while arranging. Usage: tunerender [--wav DIR] [--no-soundfont] SOURCE MEMBER...
// (pairs of a tune source and its member name). Prints format, channels, length and levels.
// Needs the tunes library.

#include <cstdio>
#include <cstring>
#include <string>

#include "tunes/instruments.h"
#include "tunes/render.h"
#include "tunes/tunes.h"

int main(int argc, char** argv) {
  std::string wavDir;
  bool useFont = true;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    if (!strcmp(argv[i], "--wav") && i + 1 < argc) {
      wavDir = argv[++i];
    } else if (!strcmp(argv[i], "--no-soundfont")) {
      useFont = false;
    } else {
      fprintf(stderr, "usage: tunerender [--wav DIR] [--no-soundfont] SOURCE MEMBER...\n");
      return 2;
    }
  }
  if (i >= argc || (argc - i) % 2) {
    fprintf(stderr, "usage: tunerender [--wav DIR] [--no-soundfont] SOURCE MEMBER...\n");
    return 2;
  }
  CSoundFont font;
  const bool haveFont = useFont && LoadSystemSoundFont(font);
  int failures = 0;
  for (; i + 1 < argc; i += 2) {
    std::vector<uint8_t> bytes;
    std::string error;
    SRenderResult r;
    if (!BuildTune(argv[i], argv[i + 1], haveFont ? &font : nullptr, bytes, error) ||
        !RenderModule(bytes, 44100, 600, !wavDir.empty(), r, error)) {
      fprintf(stderr, "tunerender: %s\n", error.c_str());
      ++failures;
      continue;
    }
    printf("%-16s %-3s %2d ch %3d orders %6.1f s  peak %6.2f dB  rms %6.2f dB  %7zu bytes\n",
           argv[i + 1], r.type.c_str(), r.channels, r.orders, r.seconds, r.peakDb, r.rmsDb,
           bytes.size());
    if (!wavDir.empty()) {
      std::string name = argv[i + 1];
      name = name.substr(name.find_last_of("\\/") + 1);
      if (!WriteWav(wavDir + "/" + name + ".wav", r.pcm, 44100)) {
        fprintf(stderr, "tunerender: cannot write %s\n", name.c_str());
        ++failures;
      }
    }
  }
  return failures ? 1 : 0;
}
