// render: plays a module image through libopenmpt into memory, once from the start to the point
// where it would loop, and measures it: length, peak and RMS level. The data build levels the
// tunes with it; tests and the render tool use it to check and listen. Needs libopenmpt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SRenderResult {
  std::string type;        // libopenmpt's format name: "mod", "xm", "it"
  int channels = 0;
  int orders = 0, patterns = 0, samples = 0, instruments = 0;
  double seconds = 0;      // length of one pass before the loop
  double peakDb = -200;    // highest sample level, dBFS
  double rmsDb = -200;     // RMS of both channels over the pass, dBFS
  std::vector<float> pcm;  // interleaved stereo, only when asked for
  std::vector<std::string> warnings;  // what libopenmpt logged while loading
};

// Loads bytes in libopenmpt and renders one pass at rate Hz, stopping after maxSeconds at most.
// keepPcm keeps the audio in result.pcm. Returns false with the reason in error when libopenmpt
// cannot load the module.
bool RenderModule(const std::vector<uint8_t>& bytes, int rate, double maxSeconds, bool keepPcm,
                  SRenderResult& result, std::string& error);

// Writes interleaved stereo float audio as a 16-bit PCM WAV file. Returns false when the file
// cannot be written.
bool WriteWav(const std::string& path, const std::vector<float>& pcm, int rate);
