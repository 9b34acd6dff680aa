// Helpers for the music tests: ProTracker modules written byte by byte in memory, libopenmpt
// called directly as the reference output, and the real modules other packages install.
#pragma once

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "music/music.h"

using Bytes = std::vector<uint8_t>;

// At tempo 125 a tick is 882 frames.
#define TICK_FRAMES 882

// A 4-channel "M.K." module: one looped square-wave sample, `orders` patterns played in order,
// speed `speed` set on the first row; channel 0 plays a note every 4 rows, its pitch set by
// `pitch` and the pattern, so modules with another pitch sound different.
inline Bytes MakeMod(int orders, int speed, int pitch = 0) {
  Bytes mod(20, 0);
  const char title[] = "frostel test";
  std::copy(title, title + sizeof title - 1, mod.begin());
  const int sampleBytes = 64;
  for (int s = 0; s < 31; s++) {
    uint8_t header[30] = {};
    if (s == 0) {
      header[22] = 0, header[23] = sampleBytes / 2;  // length in words, big-endian
      header[25] = 64;                               // volume
      header[28] = 0, header[29] = sampleBytes / 2;  // loop over the whole sample
    } else {
      header[29] = 1;
    }
    mod.insert(mod.end(), header, header + 30);
  }
  mod.push_back((uint8_t)orders);
  mod.push_back(127);
  for (int i = 0; i < 128; i++) mod.push_back((uint8_t)(i < orders ? i : 0));
  const char tag[] = "M.K.";
  mod.insert(mod.end(), tag, tag + 4);
  for (int p = 0; p < orders; p++) {
    for (int row = 0; row < 64; row++) {
      for (int channel = 0; channel < 4; channel++) {
        uint8_t cell[4] = {};
        if (channel == 0 && row % 4 == 0) {
          int period = 428 - 20 * ((p + pitch) % 8) - 4 * (row / 16);
          cell[0] = (uint8_t)(period >> 8), cell[1] = (uint8_t)period, cell[2] = 0x10;
        }
        if (channel == 1 && p == 0 && row == 0) cell[2] = 0x0F, cell[3] = (uint8_t)speed;
        mod.insert(mod.end(), cell, cell + 4);
      }
    }
  }
  for (int i = 0; i < sampleBytes; i++) mod.push_back(i < sampleBytes / 2 ? 0x50 : 0xB0);
  return mod;
}

// Little-endian writing for the XM and IT images below.
inline void PutLe(Bytes& b, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; i++) b.push_back((uint8_t)(value >> (8 * i)));
}
inline void PutText(Bytes& b, const char* text, size_t width) {
  for (size_t i = 0; i < width; i++) b.push_back(i < std::strlen(text) ? (uint8_t)text[i] : 0);
}

// A 32-byte square wave, as signed 8-bit values.
inline Bytes SquareWave() {
  Bytes wave;
  for (int i = 0; i < 32; i++) wave.push_back(i < 16 ? 0x50 : 0xB0);
  return wave;
}

// A 2-channel FastTracker 2 module: one 4-row pattern with one note, one instrument with one
// looped 8-bit sample.
inline Bytes MakeXm() {
  Bytes xm;
  PutText(xm, "Extended Module: ", 17);
  PutText(xm, "frostel test", 20);
  xm.push_back(0x1A);
  PutText(xm, "frostel", 20);
  PutLe(xm, 0x0104, 2);
  PutLe(xm, 276, 4);  // header size from here
  for (uint32_t field : {1, 0, 2, 1, 1, 1, 6, 125}) PutLe(xm, field, 2);  // length .. tempo
  xm.resize(xm.size() + 256, 0);                                         // order table
  const uint8_t cells[] = {49, 1, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};
  PutLe(xm, 9, 4);
  xm.push_back(0);
  PutLe(xm, 4, 2);
  PutLe(xm, sizeof cells, 2);
  xm.insert(xm.end(), cells, cells + sizeof cells);
  size_t instrument = xm.size();
  PutLe(xm, 263, 4);
  PutText(xm, "square", 22);
  xm.push_back(0);
  PutLe(xm, 1, 2);   // samples
  PutLe(xm, 40, 4);  // sample header size
  xm.resize(instrument + 263, 0);
  Bytes wave = SquareWave();
  for (uint32_t field : {(uint32_t)wave.size(), 0u, (uint32_t)wave.size()}) PutLe(xm, field, 4);
  for (uint8_t field : {64, 0, 1, 128, 0, 0}) xm.push_back(field);  // volume .. reserved
  PutText(xm, "square", 22);
  int8_t previous = 0;
  for (uint8_t v : wave) {  // delta coded
    xm.push_back((uint8_t)((int8_t)v - previous));
    previous = (int8_t)v;
  }
  return xm;
}

// An Impulse Tracker module in sample mode: one 4-row pattern with one note, one looped 8-bit
// sample.
inline Bytes MakeIt() {
  Bytes it;
  PutText(it, "IMPM", 4);
  PutText(it, "frostel test", 26);
  PutLe(it, 0x1004, 2);
  for (uint32_t field : {2, 0, 1, 1, 0x0214, 0x0200, 1, 0}) PutLe(it, field, 2);  // OrdNum ..
  for (uint8_t field : {128, 48, 6, 125, 128, 0}) it.push_back(field);  // GV .. PWD
  PutLe(it, 0, 2);
  PutLe(it, 0, 4);
  PutLe(it, 0, 4);
  it.resize(0x40, 0);
  it.resize(0x80, 32);    // channel pan
  it.resize(0xC0, 64);    // channel volume
  it.push_back(0);
  it.push_back(255);      // orders
  size_t sampleOffset = it.size(), patternOffset = sampleOffset + 4;
  PutLe(it, 0, 4);
  PutLe(it, 0, 4);
  size_t sample = it.size();
  PutText(it, "IMPS", 4);
  PutText(it, "square", 12);
  for (uint8_t field : {0, 64, 1 | 16, 64}) it.push_back(field);  // 0, GvL, Flg, Vol
  PutText(it, "square", 26);
  it.push_back(1);  // signed samples
  it.push_back(0);
  Bytes wave = SquareWave();
  for (uint32_t field : {(uint32_t)wave.size(), 0u, (uint32_t)wave.size(), 8363u, 0u, 0u}) {
    PutLe(it, field, 4);
  }
  size_t pointerAt = it.size();
  PutLe(it, 0, 4);
  PutLe(it, 0, 4);  // vibrato
  size_t pattern = it.size();
  const uint8_t cells[] = {0x81, 0x03, 60, 1, 0, 0, 0, 0};
  PutLe(it, sizeof cells, 2);
  PutLe(it, 4, 2);
  PutLe(it, 0, 4);
  it.insert(it.end(), cells, cells + sizeof cells);
  size_t data = it.size();
  it.insert(it.end(), wave.begin(), wave.end());
  auto patch = [&it](size_t at, size_t value) {
    for (int i = 0; i < 4; i++) it[at + i] = (uint8_t)(value >> (8 * i));
  };
  patch(sampleOffset, sample);
  patch(patternOffset, pattern);
  patch(pointerAt, data);
  return it;
}

// Frame on which (order, row) of a MakeMod module first starts.
inline uint64_t RowStart(int order, int row, int speed) {
  return (uint64_t)(order * 64 + row) * speed * TICK_FRAMES;
}

// libopenmpt's own output for `image`: the first `frames` stereo frames, looping, no dither,
// asked for `block` frames at a time (0: all at once).
inline std::vector<int16_t> RenderDirect(const Bytes& image, size_t frames, size_t block = 0) {
  std::vector<int16_t> out(frames * 2, 0);
  openmpt_module* module = openmpt_module_create_from_memory2(
      image.data(), image.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!module) return {};
  openmpt_module_set_repeat_count(module, -1);
  openmpt_module_ctl_set_integer(module, "dither", 0);
  size_t done = 0;
  while (done < frames) {
    size_t want = block ? std::min(block, frames - done) : frames - done;
    size_t n = openmpt_module_read_interleaved_stereo(module, MUSIC_RATE, want, out.data() + done * 2);
    if (n == 0) break;
    done += n;
  }
  openmpt_module_destroy(module);
  return out;
}

// The layer's output: the next `frames` frames through MusicRender.
inline std::vector<int16_t> RenderLayer(size_t frames) {
  std::vector<int16_t> out(frames * 2, 0);
  MusicRender(out.data(), frames);
  return out;
}

// Largest difference between two sample sequences of the same length.
inline int MaxDifference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  int most = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); i++) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

inline Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Modules made with other trackers, installed by Debian packages (tecnoballz-data: ProTracker
// MODs; pingus-data: Impulse Tracker ITs). Empty when the packages are absent.
inline std::vector<std::string> RealModules() {
  static const char* const folders[][2] = {
      {"/usr/share/games/tecnoballz/musics", ".mod"},
      {"/usr/share/games/pingus/data/music", ".it"},
  };
  std::vector<std::string> found;
  for (const auto& folder : folders) {
    DIR* dir = opendir(folder[0]);
    if (!dir) continue;
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      std::string ext = folder[1];
      if (name.size() > ext.size() && name.compare(name.size() - ext.size(), ext.size(), ext) == 0) {
        found.push_back(std::string(folder[0]) + "/" + name);
      }
    }
    closedir(dir);
  }
  std::sort(found.begin(), found.end());
  return found;
}
