// modimage: layout completeness of MOD, XM and IT images; see modimage.h. Each check walks the
// block sizes the header declares and compares the end with the image size; every read is
// bounds-checked, so a damaged header only makes the image incomplete.
// Needs: nothing.

#include "music/modimage.h"

#include <algorithm>
#include <cstring>

#define MOD_TAG_OFFSET 1080
#define MOD_HEADER_BYTES 1084
#define MOD_SAMPLES 31
#define MOD_ROWS 64
#define XM_DEFAULT_SAMPLE_HEADER 40
#define IT_HEADER_BYTES 0xC0
#define IT_INSTRUMENT_BYTES 554
#define IT_SAMPLE_HEADER_BYTES 0x50

// Bounds-checked little- and big-endian reads; `ok` turns false on the first read outside.
struct ImageReader {
  const uint8_t* data;
  uint64_t size;
  bool ok;

  uint32_t Le(uint64_t at, int bytes) {
    if (at + bytes > size) {
      ok = false;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++) v |= (uint32_t)data[at + i] << (8 * i);
    return v;
  }
  uint32_t Be16(uint64_t at) {
    if (at + 2 > size) {
      ok = false;
      return 0;
    }
    return (uint32_t)data[at] << 8 | data[at + 1];
  }
  // True when the block [at, at + length) lies inside the image.
  bool Holds(uint64_t at, uint64_t length) { return ok && at + length <= size; }
};

// A layout check for one decoder type name.
struct LayoutCheck {
  const char* type;
  bool (*complete)(ImageReader& r, int channels);
};

static bool ModComplete(ImageReader& r, int channels);
static bool XmComplete(ImageReader& r, int channels);
static bool ItComplete(ImageReader& r, int channels);

// The checks by the decoder's type name.
static const LayoutCheck layoutChecks[] = {
    {"mod", ModComplete},
    {"xm", XmComplete},
    {"it", ItComplete},
};

// 31-sample MOD tags whose patterns are stored plainly, channel after channel.
static bool IsPlainModTag(const uint8_t* tag) {
  static const char* const tags[] = {"M.K.", "M!K!", "M&K!", "FLT4", "4CHN", "6CHN", "8CHN"};
  for (const char* t : tags) {
    if (std::memcmp(tag, t, 4) == 0) return true;
  }
  bool digit0 = tag[0] >= '0' && tag[0] <= '9', digit1 = tag[1] >= '0' && tag[1] <= '9';
  return (digit0 && std::memcmp(tag + 1, "CHN", 3) == 0) ||
         (digit0 && digit1 && std::memcmp(tag + 2, "CH", 2) == 0);
}

static bool ModComplete(ImageReader& r, int channels) {
  if (r.size < MOD_HEADER_BYTES || !IsPlainModTag(r.data + MOD_TAG_OFFSET) || channels <= 0) {
    return true;  // another MOD layout; the decoder judges it alone
  }
  uint64_t sampleBytes = 0;
  for (int s = 0; s < MOD_SAMPLES; s++) sampleBytes += 2 * (uint64_t)r.Be16(20 + 30 * s + 22);
  int songLength = r.data[950];
  if (songLength < 1 || songLength > 128) songLength = 128;
  int patterns = 0;
  for (int i = 0; i < songLength; i++) patterns = std::max(patterns, r.data[952 + i] + 1);
  uint64_t patternBytes = (uint64_t)MOD_ROWS * 4 * channels;
  return r.Holds(MOD_HEADER_BYTES, patterns * patternBytes + sampleBytes);
}

// One XM instrument with its sample headers and sample data; advances `at` past it.
static bool XmInstrument(ImageReader& r, uint64_t& at) {
  uint32_t instrumentBytes = r.Le(at, 4);
  uint32_t samples = instrumentBytes >= 29 ? r.Le(at + 27, 2) : 0;
  uint32_t headerBytes = samples ? r.Le(at + 29, 4) : 0;
  if (headerBytes == 0) headerBytes = XM_DEFAULT_SAMPLE_HEADER;
  at += instrumentBytes;
  uint64_t dataBytes = 0;
  for (uint32_t s = 0; s < samples && r.ok; s++) dataBytes += r.Le(at + (uint64_t)s * headerBytes, 4);
  at += (uint64_t)samples * headerBytes + dataBytes;
  return r.Holds(0, at);
}

static bool XmComplete(ImageReader& r, int) {
  uint64_t at = 60 + (uint64_t)r.Le(60, 4);
  uint32_t patterns = r.Le(70, 2), instruments = r.Le(72, 2);
  for (uint32_t p = 0; p < patterns && r.Holds(0, at); p++) {
    uint32_t headerBytes = r.Le(at, 4);
    uint32_t packedBytes = r.Le(at + 7, 2);
    at += (uint64_t)headerBytes + packedBytes;
  }
  for (uint32_t i = 0; i < instruments && r.Holds(0, at); i++) XmInstrument(r, at);
  return r.Holds(0, at);
}

// Compressed IT sample data: blocks of 0x8000 (8-bit) or 0x4000 (16-bit) samples per channel,
// each led by its byte count.
static bool ItCompressedSample(ImageReader& r, uint64_t at, uint64_t length, bool wide, bool stereo) {
  uint64_t perBlock = wide ? 0x4000 : 0x8000;
  uint64_t blocks = (length + perBlock - 1) / perBlock * (stereo ? 2 : 1);
  for (uint64_t b = 0; b < blocks && r.ok; b++) at += 2 + (uint64_t)r.Le(at, 2);
  return r.Holds(0, at);
}

static bool ItSample(ImageReader& r, uint32_t offset) {
  if (!r.Holds(offset, IT_SAMPLE_HEADER_BYTES)) return false;
  uint32_t flags = r.data[offset + 0x12];
  uint64_t length = r.Le(offset + 0x30, 4), pointer = r.Le(offset + 0x48, 4);
  if (!(flags & 1) || length == 0) return true;
  bool wide = flags & 2, stereo = flags & 4;
  if (flags & 8) return ItCompressedSample(r, pointer, length, wide, stereo);
  return r.Holds(pointer, length * (wide ? 2 : 1) * (stereo ? 2 : 1));
}

static bool ItComplete(ImageReader& r, int) {
  uint32_t orders = r.Le(0x20, 2), instruments = r.Le(0x22, 2);
  uint32_t samples = r.Le(0x24, 2), patterns = r.Le(0x26, 2);
  uint64_t table = IT_HEADER_BYTES + (uint64_t)orders;
  if (!r.Holds(table, 4 * ((uint64_t)instruments + samples + patterns))) return false;
  for (uint32_t i = 0; i < instruments; i++) {
    uint32_t offset = r.Le(table + 4 * i, 4);
    if (offset && !r.Holds(offset, IT_INSTRUMENT_BYTES)) return false;
  }
  table += 4 * (uint64_t)instruments;
  for (uint32_t s = 0; s < samples; s++) {
    uint32_t offset = r.Le(table + 4 * s, 4);
    if (offset && !ItSample(r, offset)) return false;
  }
  table += 4 * (uint64_t)samples;
  for (uint32_t p = 0; p < patterns; p++) {
    uint32_t offset = r.Le(table + 4 * p, 4);
    if (offset && !r.Holds(offset, 8 + (uint64_t)r.Le(offset, 2))) return false;
  }
  return r.ok;
}

bool ModuleImageComplete(const uint8_t* image, size_t size, const char* type, int channels) {
  if (!image || !type) return false;
  for (const LayoutCheck& check : layoutChecks) {
    if (std::strcmp(type, check.type) == 0) {
      ImageReader reader{image, size, true};
      return check.complete(reader, channels);
    }
  }
  return true;
}
