// render: libopenmpt rendering and level measurement of module images. Needs libopenmpt.

#include "tunes/render.h"

#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdio>

// Turns a module image into level figures and, on request, PCM, and stores PCM as a WAV file.
// RenderModule loads the image, copies its properties, then pulls audio block by block,
// accumulating peak and sum of squares before converting both to decibels. Load messages reach the
// result through CollectWarning.
#define RENDER_BLOCK 1024

static void CollectWarning(const char* message, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(message);
}

static double ToDb(double v) { return v > 1e-10 ? 20.0 * std::log10(v) : -200.0; }

bool RenderModule(const std::vector<uint8_t>& bytes, int rate, double maxSeconds, bool keepPcm,
                  SRenderResult& result, std::string& error) {
  // Must precede loading, since the log callback appends to result.warnings; these survive a
  // failed load.
  result = SRenderResult();
  int code = 0;
  openmpt_module* mod = openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(), CollectWarning, &result.warnings, nullptr, nullptr, &code,
      nullptr, nullptr);
  if (!mod) {
    error = "libopenmpt cannot load the module (error " + std::to_string(code) + ")";
    return false;
  }
  const char* type = openmpt_module_get_metadata(mod, "type");
  result.type = type ? type : "";
  openmpt_free_string(type);
  result.channels = openmpt_module_get_num_channels(mod);
  result.orders = openmpt_module_get_num_orders(mod);
  result.patterns = openmpt_module_get_num_patterns(mod);
  result.samples = openmpt_module_get_num_samples(mod);
  result.instruments = openmpt_module_get_num_instruments(mod);
  result.seconds = openmpt_module_get_duration_seconds(mod);
  // Zero repeats makes the song end instead of looping, so the read below eventually returns 0.
  openmpt_module_set_repeat_count(mod, 0);

  std::vector<float> block(RENDER_BLOCK * 2);
  double sum = 0, peak = 0;
  size_t frames = 0;
  const size_t limit = size_t(maxSeconds * rate);
  // The limit is tested between blocks: 44100 frames allow 44 blocks, 45056 frames.
  while (frames < limit) {
    const size_t got = openmpt_module_read_interleaved_float_stereo(mod, rate, RENDER_BLOCK,
                                                                     block.data());
    if (got == 0) break;
    for (size_t i = 0; i < got * 2; ++i) {
      const double v = block[i];
      sum += v * v;
      peak = std::max(peak, std::fabs(v));
    }
    if (keepPcm) result.pcm.insert(result.pcm.end(), block.begin(), block.begin() + got * 2);
    frames += got;
  }
  openmpt_module_destroy(mod);
  result.peakDb = ToDb(peak);
  result.rmsDb = frames ? ToDb(std::sqrt(sum / double(frames * 2))) : -200.0;
  return true;
}

bool WriteWav(const std::string& path, const std::vector<float>& pcm, int rate) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint32_t dataBytes = uint32_t(pcm.size() * 2);
  // Relies on a little-endian host, as words are written straight from memory. 1000 floats give
  // 2000 data bytes and a RIFF size of 2036.
  const uint32_t header[] = {0x46464952, 36 + dataBytes, 0x45564157, 0x20746d66, 16,
                             0x00020001, uint32_t(rate), uint32_t(rate * 4), 0x00100004,
                             0x61746164, dataBytes};
  bool ok = fwrite(header, sizeof(header), 1, f) == 1;
  for (float v : pcm) {
    const float c = std::max(-1.0f, std::min(1.0f, v));
    const int16_t s = int16_t(std::lround(c * 32767.0f));
    ok = ok && fwrite(&s, 2, 1, f) == 1;
  }
  // fclose comes first so the file is closed even after a failed write; it also reports errors in
  // flushing buffered data.
  return fclose(f) == 0 && ok;
}
