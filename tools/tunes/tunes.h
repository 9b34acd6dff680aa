// tunes: the data build's tune generator. It composes every tune source of data/tunes/ into its
// module format, levels it (all tunes at one RMS loudness, peaks below -1 dBFS, measured by
// rendering with libopenmpt) and hands the modules to the archive under their member names.
// Needs the composer, the renderer and the data build's generator interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mkdata/generator.h"
#include "tunes/sf2.h"

// One tune of the disk: its member name in korvex.dat and its source file in data/tunes/.
struct STuneEntry {
  const char* member;
  const char* source;
};
extern const STuneEntry kTuneEntries[];
extern const size_t kTuneEntryCount;

#define TUNE_TARGET_RMS_DB -20.0  // every tune is levelled to this RMS loudness...
#define TUNE_PEAK_LIMIT_DB -1.5   // ...unless its peaks would rise above this

// Composes and levels the tune source at path for the format its member name ends in. font may be
// null. Returns false with "source: reason" in error when the source cannot be read or parsed,
// names another format than its member, or cannot be written or rendered.
bool BuildTune(const std::string& path, const std::string& member, const CSoundFont* font,
               std::vector<uint8_t>& bytes, std::string& error);

// The generator: every tune of kTuneEntries from context.dataDir + "/tunes/", composed with the
// SoundFont of the distribution when one is installed. Returns false after saying on standard
// error which tune failed and why.
bool GenerateTunes(const SBuildContext& context, std::vector<SMember>& out);
