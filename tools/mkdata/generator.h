// generator: the interface between the data build and its member generators.
// A generator makes archive members (pictures, fonts, texts, tunes, scenes) from the sources in
// data/ and appends them to a list; the data build runs every generator of the table in
// generators.cpp and writes what they made into korvex.dat. Needs only the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One archive member: its name exactly as the program asks for it, and its decoded bytes.
struct SMember {
  std::string name;
  std::vector<uint8_t> bytes;
};

// What every generator may read.
struct SBuildContext {
  std::string dataDir;  // the data/ folder of the sources
};

// Appends the members it makes to out. Returns false, after saying why on standard error, when it
// cannot make them; the data build then fails naming the generator.
typedef bool (*MemberGenerator)(const SBuildContext&, std::vector<SMember>& out);

// One row of the generator table.
struct SGeneratorRow {
  const char* name;
  MemberGenerator generate;
};

// The generator table, in the order in which the members are written.
extern const SGeneratorRow kGenerators[];
extern const size_t kGeneratorCount;

// Runs every generator of the table in order and collects their members in out.
// Returns false with a message on standard error naming the generator when one fails, or when two
// members have the same name (a later one would silently hide the earlier one in the archive).
bool RunGenerators(const SBuildContext& context, std::vector<SMember>& out);

// Writes the members into a new CFL archive at path, each zlib-compressed, in the order given.
// The archive is written beside path and renamed into place only when complete, so a failed build
// never leaves a partial file. Returns false with a message on standard error on failure.
bool WriteArchive(const std::string& path, const std::vector<SMember>& members);
