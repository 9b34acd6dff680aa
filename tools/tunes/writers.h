// writers: turn an SModule into the bytes of a ProTracker MOD ("M.K.", 4 channels, 31 8-bit
// samples), a FastTracker 2 XM (version 0x0104, instruments with volume envelopes, 16-bit
// delta-coded samples, packed patterns) or an Impulse Tracker IT (instrument mode, 16-bit samples).
// Needs module.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tunes/module.h"

// Each writer takes a complete module and replaces out with the file's bytes. Notes outside the
// format's range are moved by octaves into it. Returns false with the reason in error (out then
// holds nothing useful) when the module cannot be stored in the format: wrong channel count, too
// many samples, instruments, patterns or orders, a pattern longer than the format allows, an
// instrument naming a missing sample.
//
// MOD: the module must have 4 channels and at most 31 instruments (each instrument stands for its
// sample). Each sample is resampled so that it plays in tune without finetune, and moved by
// octaves so that the notes played with it fall inside the three ProTracker octaves. Patterns
// shorter than 64 rows end with a pattern break; speed and tempo other than 6 and 125 are set by
// effects in the first row played. Volume goes into the effect column when that is free.
bool WriteMod(const SModule& m, std::vector<uint8_t>& out, std::string& error);

// XM: 2 to 32 channels, at most 128 instruments and 256 patterns of up to 256 rows. Linear
// frequencies; each instrument's sample is tuned by relative note and finetune.
bool WriteXm(const SModule& m, std::vector<uint8_t>& out, std::string& error);

// IT: 1 to 64 channels, at most 99 instruments and samples, 200 patterns of up to 200 rows.
// Instrument mode, linear slides, stereo; each sample is tuned by its C-5 speed.
bool WriteIt(const SModule& m, std::vector<uint8_t>& out, std::string& error);
