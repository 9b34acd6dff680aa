// mkdata: the data build. Runs every generator of the table and writes korvex.dat.
// Usage: mkdata [--data DIR] [--font FILE] [--sheet PNG] OUT. Needs the generator table, the
// archive writer and the contact sheet of the pictures.

#include <cstdio>
#include <cstring>
#include <string>

#include "generator.h"
#include "lettering.h"
#include "pictures.h"

#ifndef MKDATA_DEFAULT_DATA_DIR
#define MKDATA_DEFAULT_DATA_DIR "data"
#endif

static const char kUsage[] =
    "usage: mkdata [--data DIR] [--font FILE] [--sheet PNG] OUT\n"
    "Builds the disk's archive OUT (korvex.dat) from the sources in DIR (default: the project's\n"
    "data folder) and the generators. --font names DejaVu Sans Bold when it is not installed in\n"
    "the usual place; --sheet also writes a contact sheet of every picture. Exit codes: 0 done,\n"
    "1 a generator or the writer failed, 2 bad usage.\n";

// Writes the contact sheet of all pictures; false with a message on failure.
static bool WriteSheet(const std::string& path) {
  SImage sheet;
  return DrawContactSheet(sheet) && WritePng(path, sheet);
}

int main(int argc, char** argv) {
  SBuildContext context{MKDATA_DEFAULT_DATA_DIR};
  std::string out, sheet;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--help") == 0) {
      fputs(kUsage, stdout);
      return 0;
    }
    if (strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
      context.dataDir = argv[++i];
    } else if (strcmp(argv[i], "--font") == 0 && i + 1 < argc) {
      SetLetteringFont(argv[++i]);
    } else if (strcmp(argv[i], "--sheet") == 0 && i + 1 < argc) {
      sheet = argv[++i];
    } else if (argv[i][0] != '-' && out.empty()) {
      out = argv[i];
    } else {
      fputs(kUsage, stderr);
      return 2;
    }
  }
  if (out.empty()) {
    fputs(kUsage, stderr);
    return 2;
  }
  std::vector<SMember> members;
  if (!RunGenerators(context, members) || !WriteArchive(out, members)) return 1;
  if (!sheet.empty() && !WriteSheet(sheet)) return 1;
  printf("mkdata: wrote %zu members to %s\n", members.size(), out.c_str());
  return 0;
}
