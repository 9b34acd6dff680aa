// texts: checks of the menu rows and scroll texts against their rules and the fonts' glyphs.
// Needs fontgrid and the standard library.

#include "texts.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "fontgrid.h"

// Returns "" when every character has a glyph in the font, otherwise names the first one missing.
static std::string CheckGlyphs(const SFontGrid& font, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!FontHasGlyph(font, text[i])) {
      char reason[96];
      snprintf(reason, sizeof(reason), "character 0x%02X at %zu has no glyph in the font",
               static_cast<unsigned char>(text[i]), i);
      return reason;
    }
  }
  return "";
}

// Counts the blanks at the start (fromEnd false) or the end (fromEnd true) of the text.
static size_t CountBlanks(const std::string& text, bool fromEnd) {
  size_t n = 0;
  while (n < text.size() && text[fromEnd ? text.size() - 1 - n : n] == ' ') ++n;
  return n;
}

std::string CheckMenuRowText(const std::string& text) {
  if (text.size() != kMenuRowWidth) {
    return "has " + std::to_string(text.size()) + " characters, not 20";
  }
  return CheckGlyphs(kMenuFont, text);
}

std::string CheckScrollText(const std::string& text) {
  if (text.size() < kScrollMinLength || text.size() > kScrollMaxLength) {
    return "has " + std::to_string(text.size()) + " characters, not 700 to 2000";
  }
  const size_t lead = CountBlanks(text, false), tail = CountBlanks(text, true);
  if (lead < kScrollLeadMin || lead > kScrollLeadMax) {
    return "begins with " + std::to_string(lead) + " blanks, not 37 or 38";
  }
  if (tail < kScrollTailMin || tail > kScrollTailMax) {
    return "ends with " + std::to_string(tail) + " blanks, not 67 to 77";
  }
  return CheckGlyphs(kScrollFont, text);
}

// True when the tune member is "xm\" + a base name + ".xm", ".mod" or ".it".
static bool IsTuneMember(const std::string& m) {
  static const char* const kExtensions[] = {".xm", ".mod", ".it"};
  if (m.compare(0, 3, "xm\\") != 0) return false;
  for (const char* ext : kExtensions) {
    const std::string e(ext);
    if (m.size() > 3 + e.size() && m.compare(m.size() - e.size(), e.size(), e) == 0) return true;
  }
  return false;
}

// True when the scroll member is a plain file name ending in ".txt".
static bool IsScrollMember(const std::string& m) {
  return m.size() > 4 && m.find_first_of("/\\") == std::string::npos &&
         m.compare(m.size() - 4, 4, ".txt") == 0;
}

std::string CheckMenuRow(const SMenuRowSource& row) {
  if (row.type == "text") {
    if (row.member != "-") return "text row names a member";
  } else if (row.type == "tune") {
    if (!IsTuneMember(row.member)) return "tune member \"" + row.member + "\" is not xm\\NAME.xm/.mod/.it";
  } else if (row.type == "scroll") {
    if (!IsScrollMember(row.member)) return "scroll file \"" + row.member + "\" is not NAME.txt";
  } else {
    return "unknown row type \"" + row.type + "\"";
  }
  return CheckMenuRowText(row.text);
}

// Splits "a|b|c" into three fields; the text (last field) may itself hold no '|'.
static bool SplitRow(const std::string& line, SMenuRowSource& row) {
  const size_t a = line.find('|');
  const size_t b = a == std::string::npos ? a : line.find('|', a + 1);
  if (b == std::string::npos || line.find('|', b + 1) != std::string::npos) return false;
  row.type = line.substr(0, a);
  row.member = line.substr(a + 1, b - a - 1);
  row.text = line.substr(b + 1);
  return true;
}

bool ReadMenuRows(const std::string& path, std::vector<SMenuRowSource>& rows, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line[0] == '#') continue;
    SMenuRowSource row;
    if (!SplitRow(line, row)) {
      error = path + ":" + std::to_string(number) + ": not type|member|text";
      return false;
    }
    rows.push_back(row);
  }
  return true;
}

bool ReadScrollText(const std::string& path, std::string& text, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (text.find('\n') != std::string::npos) {
    error = path + ": holds more than one line";
    return false;
  }
  return true;
}

// Checks one scroll text file; prints the reason naming the file when it fails.
static bool CheckScrollFile(const std::string& path) {
  std::string text, error;
  if (!ReadScrollText(path, text, error)) {
    fprintf(stderr, "mkdata: %s\n", error.c_str());
    return false;
  }
  const std::string reason = CheckScrollText(text);
  if (!reason.empty()) fprintf(stderr, "mkdata: scroll text %s %s\n", path.c_str(), reason.c_str());
  return reason.empty();
}

bool GenerateTexts(const SBuildContext& context, std::vector<SMember>&) {
  const std::string path = context.dataDir + "/texts/menurows.txt";
  std::vector<SMenuRowSource> rows;
  std::string error;
  if (!ReadMenuRows(path, rows, error)) {
    fprintf(stderr, "mkdata: %s\n", error.c_str());
    return false;
  }
  bool ok = rows.size() == kMenuRowCount;
  if (!ok) fprintf(stderr, "mkdata: %s has %zu rows, not 115\n", path.c_str(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string reason = CheckMenuRow(rows[i]);
    if (!reason.empty()) {
      fprintf(stderr, "mkdata: %s row %zu \"%s\": %s\n", path.c_str(), i, rows[i].text.c_str(),
              reason.c_str());
      ok = false;
    } else if (rows[i].type == "scroll") {
      ok = CheckScrollFile(context.dataDir + "/texts/scroll/" + rows[i].member) && ok;
    }
  }
  return ok;
}
