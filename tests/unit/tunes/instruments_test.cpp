// Instruments: the SoundFont reader on a small font made here (and on damaged copies of it),
// the synthesised samples, and the catalogue with and without a font.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tunes/instruments.h"
#include "tunes/synth.h"

namespace {

// Builds a SoundFont with one preset (bank 0, program 5) of one instrument with two zones:
// keys 0..59 play sample 0 (root 48), keys 60..127 play sample 1 (root 72, looped).
class CFontBuilder {
 public:
  // The tables chain by index: a record names the first bag or generator it owns, and the index in
  // the next record ends that range. That is why the tables close with a terminal record such as
  // EOP, which is never played.
  std::vector<uint8_t> Build() {
    std::vector<uint8_t> smpl;
    for (int i = 0; i < 2000; ++i) Le16(smpl, uint16_t(int16_t(8000 * std::sin(i * 0.1))));
    std::vector<uint8_t> phdr, pbag, pgen, inst, ibag, igen, shdr, empty4(4, 0);
    Preset(phdr, "Lead", 5, 0, 0);
    Preset(phdr, "EOP", 0, 0, 1);
    // Each bag is a generator index and a modulator index. Bag 0 starts at generator 0 and the
    // terminal bag at 1, so the preset's single zone owns one generator.
    Le16(pbag, 0), Le16(pbag, 0), Le16(pbag, 1), Le16(pbag, 0);
    // Generator 41 links the zone to an instrument, here number 0.
    Gen(pgen, 41, 0), Gen(pgen, 0, 0);
    Name(inst, "Inst"), Le16(inst, 0), Name(inst, "EOI"), Le16(inst, 2);
    // The bags start at generators 0, 2 and 5: the first zone owns two, the second three, and 5 is
    // the terminal generator. Adding a generator to a zone means raising the indices after it.
    Le16(ibag, 0), Le16(ibag, 0), Le16(ibag, 2), Le16(ibag, 0), Le16(ibag, 5), Le16(ibag, 0);
    Range(igen, 0, 59), Gen(igen, 53, 0);
    // The key range must come first in a zone and the sample link (53) last. Sample mode (54) set
    // to 1 between them asks for a continuous loop; the zone above leaves it out and so does not
    // loop.
    Range(igen, 60, 127), Gen(igen, 54, 1), Gen(igen, 53, 1);
    Gen(igen, 0, 0);
    Sample(shdr, "low", 0, 1000, 100, 900, 22050, 48);
    // Start, end and loop points count from the start of the whole sample pool, not from this
    // sample.
    Sample(shdr, "high", 1000, 2000, 1100, 1900, 22050, 72);
    Sample(shdr, "EOS", 0, 0, 0, 0, 0, 0);
    std::vector<uint8_t> sdta = List("sdta", {Chunk("smpl", smpl)});
    std::vector<uint8_t> pdta = List("pdta", {Chunk("phdr", phdr), Chunk("pbag", pbag),
                                              Chunk("pmod", empty4), Chunk("pgen", pgen),
                                              Chunk("inst", inst), Chunk("ibag", ibag),
                                              Chunk("imod", empty4), Chunk("igen", igen),
                                              Chunk("shdr", shdr)});
    std::vector<uint8_t> body = {'s', 'f', 'b', 'k'};
    body.insert(body.end(), sdta.begin(), sdta.end());
    body.insert(body.end(), pdta.begin(), pdta.end());
    return Chunk("RIFF", body);
  }

 private:
  static void Le16(std::vector<uint8_t>& b, unsigned v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); }
  static void Le32(std::vector<uint8_t>& b, uint32_t v) { Le16(b, v & 0xFFFF), Le16(b, v >> 16); }
  static void Name(std::vector<uint8_t>& b, const char* n) {
    // The field is exactly 20 bytes, filled up with zeros; a longer name would be cut.
    for (size_t i = 0; i < 20; ++i) b.push_back(i < strlen(n) ? uint8_t(n[i]) : 0);
  }
  static void Preset(std::vector<uint8_t>& b, const char* n, int program, int bank, int bag) {
    Name(b, n), Le16(b, unsigned(program)), Le16(b, unsigned(bank)), Le16(b, unsigned(bag));
    Le32(b, 0), Le32(b, 0), Le32(b, 0);
  }
  static void Gen(std::vector<uint8_t>& b, int op, int amount) { Le16(b, unsigned(op)), Le16(b, unsigned(amount)); }
  // A key range packs two bytes, low key first, into the 16 bits that Gen writes as one number.
  static void Range(std::vector<uint8_t>& b, int lo, int hi) { Le16(b, 43), b.push_back(uint8_t(lo)), b.push_back(uint8_t(hi)); }
  static void Sample(std::vector<uint8_t>& b, const char* n, uint32_t start, uint32_t end,
                     uint32_t loopStart, uint32_t loopEnd, uint32_t rate, int root) {
    Name(b, n), Le32(b, start), Le32(b, end), Le32(b, loopStart), Le32(b, loopEnd), Le32(b, rate);
    // Root key, no pitch correction, no linked sample, and type 1 for mono, which completes the
    // 46-byte record.
    b.push_back(uint8_t(root)), b.push_back(0), Le16(b, 0), Le16(b, 1);
  }
  static std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> c(id, id + 4);
    // The size counts neither the eight header bytes nor the pad byte. The pad after an odd body
    // keeps the next chunk on an even offset.
    Le32(c, uint32_t(body.size()));
    c.insert(c.end(), body.begin(), body.end());
    if (body.size() & 1) c.push_back(0);
    return c;
  }
  static std::vector<uint8_t> List(const char* type, const std::vector<std::vector<uint8_t>>& chunks) {
    std::vector<uint8_t> body(type, type + 4);
    for (const auto& c : chunks) body.insert(body.end(), c.begin(), c.end());
    return Chunk("LIST", body);
  }
};

TEST(SoundFont, FindsTheZoneOfAKey) {
  CSoundFont font;
  ASSERT_TRUE(font.Parse(CFontBuilder().Build()));
  SSample s;
  ASSERT_TRUE(font.Find(0, 5, 40, s));
  EXPECT_EQ(s.pcm.size(), 1000u);
  EXPECT_DOUBLE_EQ(s.root, 48);
  EXPECT_FALSE(s.loop);  // no sample mode in this zone
  ASSERT_TRUE(font.Find(0, 5, 80, s));
  EXPECT_DOUBLE_EQ(s.root, 72);
  EXPECT_DOUBLE_EQ(s.rate, 22050);
  ASSERT_TRUE(s.loop);
  // The loop points come back relative to the sample: 1100 - 1000 = 100 and 1900 - 1000 = 900.
  EXPECT_EQ(s.loopStart, 100u);
  EXPECT_EQ(s.loopEnd, 900u);
  EXPECT_FALSE(font.Find(0, 6, 60, s));    // no such program
  EXPECT_FALSE(font.Find(128, 5, 60, s));  // no such bank
}

// Whatever Find answers on a damaged font is accepted, so the two loops fail only through a crash
// or a memory checker's report.
TEST(SoundFont, DamagedFilesAreRefusedOrReadInsideTheirBytes) {
  const std::vector<uint8_t> good = CFontBuilder().Build();
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    std::vector<uint8_t> bytes(good.begin(), good.begin() + long(cut));
    CSoundFont font;
    SSample s;
    if (font.Parse(bytes)) font.Find(0, 5, 80, s);  // must not read outside bytes
  }
  std::vector<uint8_t> bad = good;
  // Starting at 12 keeps the RIFF header and the sfbk mark, so the damage falls in what follows
  // them. The flips add up, as bad is not restored: the pass at i = 38 has bytes 12, 25 and 38
  // inverted.
  for (size_t i = 12; i < bad.size(); i += 13) {
    bad[i] ^= 0xFF;  // scrambled tables
    CSoundFont font;
    SSample s;
    if (font.Parse(bad)) font.Find(0, 5, 80, s);
  }
  CSoundFont font;
  // A well-formed RIFF header of another type, so it is the type that has to be checked.
  EXPECT_FALSE(font.Parse({'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}));
  EXPECT_FALSE(font.Load("no such file.sf2"));
}

TEST(Synth, EveryKindIsAFullScaleSampleWithItsLoopInside) {
  for (const char* kind : {"bell", "pluck", "pad", "bass", "lead", "organ", "flute", "choir",
                           "square", "kick", "snare", "hat", "openhat", "crash", "jingle"}) {
    SCOPED_TRACE(kind);
    SSample s;
    ASSERT_TRUE(SynthSample(kind, s));
    ASSERT_FALSE(s.pcm.empty());
    int peak = 0;
    for (int16_t v : s.pcm) peak = std::max(peak, std::abs(int(v)));
    EXPECT_GT(peak, 25000);
    if (s.loop) {
      EXPECT_LT(s.loopStart, s.loopEnd);
      EXPECT_EQ(s.loopEnd, s.pcm.size());
      // The loop holds whole periods: going from its end back to its start is no bigger a step
      // than the steps inside it, so it does not click.
      int steepest = 0;
      // loopEnd is one past the last sample of the loop, so the wrap compared below goes from
      // loopEnd - 1 to loopStart.
      for (uint32_t i = s.loopStart + 1; i < s.loopEnd; ++i)
        steepest = std::max(steepest, std::abs(s.pcm[i] - s.pcm[i - 1]));
      EXPECT_LE(std::abs(s.pcm[s.loopStart] - s.pcm[s.loopEnd - 1]), steepest);
    }
  }
  SSample s;
  EXPECT_FALSE(SynthSample("theremin", s));
}

TEST(Catalogue, InstrumentsWithAndWithoutTheSystemFont) {
  CSoundFont system;
  const bool haveFont = LoadSystemSoundFont(system);
  // Without a system font both entries are null: the synthesised pass runs twice and the test
  // still holds on such a machine.
  const std::vector<const CSoundFont*> fonts = {nullptr, haveFont ? &system : nullptr};
  for (const CSoundFont* font : fonts) {
    for (const char* name : {"piano", "strings", "flute", "fbass", "kick", "snare", "hat", "bell", "jingle"}) {
      SCOPED_TRACE(std::string(name) + (font ? " from the font" : " synthesised"));
      SSample s;
      SInstrument ins;
      ASSERT_TRUE(MakeInstrument(name, font, s, ins));
      EXPECT_FALSE(s.pcm.empty());
      EXPECT_LE(s.rate, 22050.5);
      // Trimmed: a looped sample ends with its loop, a one-shot within the catalogue length.
      if (s.loop) {
        EXPECT_EQ(s.loopEnd, s.pcm.size());
      } else {
        // The limit is 1.3 seconds at the sample's own rate, about 28665 samples at 22050 Hz.
        EXPECT_LE(s.pcm.size(), size_t(1.3 * s.rate));
      }
    }
  }
  SSample s;
  SInstrument ins;
  EXPECT_FALSE(MakeInstrument("kazoo", nullptr, s, ins));
  EXPECT_FALSE(IsInstrument("kazoo"));
  EXPECT_TRUE(IsInstrument("celesta"));
}

}  // namespace
