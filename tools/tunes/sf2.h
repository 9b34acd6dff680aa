// sf2: a small reader of SoundFont 2 files: it finds the sample that a General MIDI preset plays
// for a key and returns it with its rate, root note and loop. Envelopes, filters and modulators of
// the SoundFont are not read; the instruments give each sample an envelope of their own.
// Needs module.h (for SSample).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tunes/module.h"

class CSoundFont {
 public:
  // Reads the file at path. Returns false when it cannot be read or is no well-formed SoundFont
  // (every table is checked against the file's size, so a damaged file is refused, not read
  // outside its bytes).
  bool Load(const std::string& path);
  // Reads a SoundFont from bytes already in memory, with the same checks.
  bool Parse(const std::vector<uint8_t>& bytes);

  // Finds the sample that preset (bank, program) plays for key at velocity 100 and copies it
  // into out, with the zone's root key, tuning, loop and sample offsets applied. Returns false
  // when the SoundFont has no such preset or zone, or the zone's sample lies outside the data.
  bool Find(int bank, int program, int key, SSample& out) const;

 private:
  struct SZone {
    int keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
    int link = -1;  // instrument (preset zones) or sample (instrument zones)
    int16_t gens[61] = {};
    bool set[61] = {};
  };
  std::vector<SZone> Zones(size_t bagFirst, size_t bagEnd, const std::vector<uint8_t>& bags,
                           const std::vector<uint8_t>& gens, int linkOperator) const;
  bool Records(size_t i, size_t recordSize, size_t bagAt, const std::vector<uint8_t>& table,
               size_t& bagFirst, size_t& bagEnd) const;

  std::vector<int16_t> samples_;
  std::vector<uint8_t> phdr_, pbag_, pgen_, inst_, ibag_, igen_, shdr_;
};
