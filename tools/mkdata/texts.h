// texts: the build-time checks of the menu rows and the scroll texts in data/texts/.
// Both the tune table and the data build read these sources; this module makes sure they obey
// their rules before anything ships. Needs fontgrid (which glyphs exist) and generator.
#pragma once

#include <string>
#include <vector>

#include "generator.h"

// One line of data/texts/menurows.txt: "type|member|text".
struct SMenuRowSource {
  std::string type;    // "text", "tune" or "scroll"
  std::string member;  // "-", the tune's archive member, or the scroll text's file name
  std::string text;    // the 20 characters of the menu line
};

// The number of menu rows, and the scroll text rules.
const size_t kMenuRowCount = 115;
const size_t kMenuRowWidth = 20;
const size_t kScrollMinLength = 700, kScrollMaxLength = 2000;
const size_t kScrollLeadMin = 37, kScrollLeadMax = 38;
const size_t kScrollTailMin = 67, kScrollTailMax = 77;

// Checks a menu line: exactly 20 characters, every one a glyph of the menu font.
// Returns "" when it is fine, otherwise the reason.
std::string CheckMenuRowText(const std::string& text);

// Checks a scroll text: 700 to 2000 characters, 37 or 38 leading and 67 to 77 trailing blanks,
// every character a glyph of the scroll font. Returns "" when fine, otherwise the reason.
std::string CheckScrollText(const std::string& text);

// Checks a whole row: known type, member of the right form for it, and its text.
// Returns "" when fine, otherwise the reason.
std::string CheckMenuRow(const SMenuRowSource& row);

// Reads menurows.txt (lines starting with '#' are comments). False with the reason in error when
// the file cannot be read or a line has not three fields.
bool ReadMenuRows(const std::string& path, std::vector<SMenuRowSource>& rows, std::string& error);

// Reads one scroll text file: the text is its first line, without the line end.
// False with the reason in error when the file cannot be read or holds more than one line.
bool ReadScrollText(const std::string& path, std::string& text, std::string& error);

// Generator: checks every menu row and every scroll text the rows name. Makes no members (the
// tune table compiles the texts in); fails naming the file and row or text that breaks a rule.
bool GenerateTexts(const SBuildContext& context, std::vector<SMember>& out);
