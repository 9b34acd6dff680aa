// bytes: appends little- and big-endian integers and fixed-width strings to a byte vector, and
// patches values written earlier; the module writers build their files with it.
// Needs only the standard library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CByteWriter {
 public:
  explicit CByteWriter(std::vector<uint8_t>& out) : out_(out) {}
  size_t Size() const { return out_.size(); }
  void U8(unsigned v) { out_.push_back(uint8_t(v)); }
  void U16(unsigned v) { U8(v); U8(v >> 8); }
  void U32(uint32_t v) { U16(v & 0xFFFF); U16(v >> 16); }
  void U16BE(unsigned v) { U8(v >> 8); U8(v); }
  // Writes s cut or padded with pad to exactly width bytes.
  void Text(const std::string& s, size_t width, uint8_t pad = 0) {
    for (size_t i = 0; i < width; ++i) U8(i < s.size() ? uint8_t(s[i]) : pad);
  }
  void Zeros(size_t n) { out_.insert(out_.end(), n, 0); }
  void PatchU16(size_t at, unsigned v) { out_[at] = uint8_t(v); out_[at + 1] = uint8_t(v >> 8); }
  void PatchU32(size_t at, uint32_t v) { PatchU16(at, v & 0xFFFF); PatchU16(at + 2, v >> 16); }

 private:
  std::vector<uint8_t>& out_;
};
