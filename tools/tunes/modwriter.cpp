// modwriter: writes a 4-channel ProTracker "M.K." module with 31 8-bit samples.
// Needs module.h and bytes.h.

#include <cmath>

#include "tunes/bytes.h"
#include "tunes/writers.h"

#define MOD_ROWS 64
#define MOD_LOWEST 48   // MIDI note of ProTracker C-1
#define MOD_HIGHEST 83  // MIDI note of ProTracker B-3
#define MOD_C2_RATE 8287.14  // Hz at which C-2 (period 428) plays a sample on a PAL Amiga
#define MOD_MAX_WORDS 65535

// ProTracker periods from C-1 to B-3, finetune 0.
static const uint16_t kPeriods[36] = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Effect number and parameter of each effect; 0xFF for none.
struct SModFx {
  EFx fx;
  uint8_t number;
};
static const SModFx kModFx[] = {
    {EFx::Arpeggio, 0x0}, {EFx::TonePorta, 0x3}, {EFx::Vibrato, 0x4}, {EFx::VolSlide, 0xA},
    {EFx::SetSpeed, 0xF}, {EFx::SetTempo, 0xF}, {EFx::PosJump, 0xB}, {EFx::PatBreak, 0xD},
    {EFx::NoteCut, 0xE},  {EFx::SetPan, 0x8},
};

// The octave shift of one sample: written note = sounding note + shift.
struct SModSampleUse {
  int lowest = 999, highest = -999;
  int shift = 0;
};

static int SampleOfInstrument(const SModule& m, int instrument) {
  if (instrument <= 0) return -1;
  if (m.instruments.empty()) return instrument - 1;
  return m.instruments[instrument - 1].sample;
}

// Finds the range of notes played with each sample and the octave shift that fits it in.
static std::vector<SModSampleUse> MeasureSampleUse(const SModule& m) {
  std::vector<SModSampleUse> use(m.samples.size());
  for (const SPattern& p : m.patterns) {
    int current[4] = {-1, -1, -1, -1};
    for (int r = 0; r < p.rows; ++r) {
      for (int c = 0; c < 4; ++c) {
        const SCell& cell = p.cells[r * 4 + c];
        if (cell.instrument) current[c] = SampleOfInstrument(m, cell.instrument);
        if (cell.note >= 0 && current[c] >= 0) {
          SModSampleUse& u = use[current[c]];
          u.lowest = std::min<int>(u.lowest, cell.note);
          u.highest = std::max<int>(u.highest, cell.note);
        }
      }
    }
  }
  // Of the octave shifts that fit the notes into ProTracker's range, the one that keeps the most
  // of the sample's own rate (and does not raise it); the middle of the range when none fits.
  for (size_t i = 0; i < use.size(); ++i) {
    SModSampleUse& u = use[i];
    if (u.lowest > u.highest) continue;
    const int mid = (u.lowest + u.highest) / 2;
    u.shift = 12 * int(std::floor((65.0 - mid) / 12.0 + 0.5));
    double best = 0;
    for (int k = -48; k <= 48; k += 12) {
      const double rate = MOD_C2_RATE * std::pow(2.0, (m.samples[i].root - 60.0 + k) / 12.0);
      const bool fits = u.lowest + k >= MOD_LOWEST && u.highest + k <= MOD_HIGHEST;
      if (fits && rate <= std::max(m.samples[i].rate, MOD_C2_RATE) * 1.01 && rate > best) {
        best = rate;
        u.shift = k;
      }
    }
  }
  return use;
}

// Resamples each sample to the rate at which C-2 plays it shift semitones lower, in 8 bits.
static std::vector<std::vector<int8_t>> PrepareSamples(const SModule& m,
                                                       const std::vector<SModSampleUse>& use,
                                                       std::vector<SSample>& tuned) {
  std::vector<std::vector<int8_t>> data;
  for (size_t i = 0; i < m.samples.size(); ++i) {
    SSample s = m.samples[i];
    ResampleTo(s, MOD_C2_RATE * std::pow(2.0, (s.root - 60.0 + use[i].shift) / 12.0));
    if (s.pcm.size() > 2 * MOD_MAX_WORDS) s.pcm.resize(2 * MOD_MAX_WORDS);
    if (s.pcm.size() & 1) s.pcm.push_back(0);
    if (s.loop) {
      s.loopStart &= ~1u;
      s.loopEnd = std::min<uint32_t>(s.loopEnd & ~1u, uint32_t(s.pcm.size()));
      if (s.loopEnd <= s.loopStart + 2) s.loop = false;
    }
    std::vector<int8_t> bytes(s.pcm.size());
    for (size_t k = 0; k < s.pcm.size(); ++k) {
      const int v = (int(s.pcm[k]) + 128) >> 8;
      bytes[k] = int8_t(v > 127 ? 127 : v);
    }
    if (!s.loop && bytes.size() >= 2) bytes[0] = bytes[1] = 0;  // silent loop of a one-shot
    data.push_back(bytes);
    tuned.push_back(s);
  }
  return data;
}

static void WriteSampleHeaders(CByteWriter& w, const std::vector<SSample>& tuned) {
  for (size_t i = 0; i < 31; ++i) {
    if (i >= tuned.size()) {
      w.Zeros(22);
      w.U16BE(0);
      w.U8(0);
      w.U8(0);
      w.U16BE(0);
      w.U16BE(1);
      continue;
    }
    const SSample& s = tuned[i];
    w.Text(s.name, 22);
    w.U16BE(unsigned(s.pcm.size() / 2));
    w.U8(0);
    w.U8(unsigned(std::min(s.volume, 64)));
    w.U16BE(s.loop ? s.loopStart / 2 : 0);
    w.U16BE(s.loop ? (s.loopEnd - s.loopStart) / 2 : 1);
  }
}

// Puts fx into the first free effect slot of a row; false when all four are taken.
static bool PlaceEffect(SCell* row, EFx fx, uint8_t param) {
  for (int c = 3; c >= 0; --c) {
    if (row[c].fx == EFx::None && row[c].volume < 0) {
      row[c].fx = fx;
      row[c].param = param;
      return true;
    }
  }
  for (int c = 3; c >= 0; --c) {
    if (row[c].fx == EFx::None) {
      row[c].fx = fx;
      row[c].param = param;
      return true;
    }
  }
  return false;
}

// Encodes one cell's effect column, turning a volume into Cxx when the column is free.
static void EncodeEffect(const SCell& cell, unsigned& number, unsigned& param) {
  number = 0;
  param = 0;
  for (const SModFx& f : kModFx) {
    if (f.fx != cell.fx || cell.fx == EFx::None) continue;
    number = f.number;
    param = cell.param;
    if (cell.fx == EFx::PatBreak) param = (cell.param / 10) * 16 + cell.param % 10;
    if (cell.fx == EFx::NoteCut) param = 0xC0 | (cell.param & 0x0F);
    if (cell.fx == EFx::SetSpeed) param = std::max(1, std::min<int>(cell.param, 31));
    if (cell.fx == EFx::SetTempo) param = std::max<int>(cell.param, 32);
    return;
  }
  if (cell.note == kNoteOff || cell.note == kNoteCut) {
    number = 0xC;
  } else if (cell.volume >= 0) {
    number = 0xC;
    param = unsigned(std::min<int>(cell.volume, 64));
  }
}

static void WritePattern(CByteWriter& w, const SModule& m, SPattern p,
                         const std::vector<SModSampleUse>& use, bool first) {
  if (first) {
    if (m.speed != 6) PlaceEffect(&p.cells[0], EFx::SetSpeed, uint8_t(m.speed));
    if (m.tempo != 125) PlaceEffect(&p.cells[0], EFx::SetTempo, uint8_t(m.tempo));
  }
  if (p.rows < MOD_ROWS) {
    bool jumps = false;
    for (int c = 0; c < 4; ++c) jumps |= p.cells[(p.rows - 1) * 4 + c].fx == EFx::PosJump;
    if (!jumps) PlaceEffect(&p.cells[(p.rows - 1) * 4], EFx::PatBreak, 0);
  }
  int current[4] = {-1, -1, -1, -1};
  for (int r = 0; r < MOD_ROWS; ++r) {
    for (int c = 0; c < 4; ++c) {
      const SCell cell = r < p.rows ? p.cells[r * 4 + c] : SCell();
      if (cell.instrument) current[c] = SampleOfInstrument(m, cell.instrument);
      unsigned period = 0;
      if (cell.note >= 0) {
        const int shift = current[c] >= 0 ? use[current[c]].shift : 0;
        period = kPeriods[FoldNote(cell.note + shift, MOD_LOWEST, MOD_HIGHEST) - MOD_LOWEST];
      }
      const unsigned sample = cell.instrument ? unsigned(current[c] + 1) : 0;
      unsigned number, param;
      EncodeEffect(cell, number, param);
      w.U8((sample & 0xF0) | (period >> 8));
      w.U8(period & 0xFF);
      w.U8(((sample & 0x0F) << 4) | number);
      w.U8(param);
    }
  }
}

bool WriteMod(const SModule& m, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  if (!CheckModule(m, error)) return false;
  const size_t instruments = m.instruments.empty() ? m.samples.size() : m.instruments.size();
  if (m.channels != 4 || instruments > 31 || m.orders.size() > 128 || m.patterns.size() > 100) {
    error = "a MOD holds 4 channels, 31 samples, 128 orders and 100 patterns";
    return false;
  }
  for (const SPattern& p : m.patterns) {
    if (p.rows > MOD_ROWS) {
      error = "a MOD pattern has at most 64 rows";
      return false;
    }
  }
  const std::vector<SModSampleUse> use = MeasureSampleUse(m);
  std::vector<SSample> tuned;
  const std::vector<std::vector<int8_t>> data = PrepareSamples(m, use, tuned);
  CByteWriter w(out);
  w.Text(m.title, 20);
  WriteSampleHeaders(w, tuned);
  w.U8(unsigned(m.orders.size()));
  w.U8(127);
  for (size_t i = 0; i < 128; ++i) w.U8(i < m.orders.size() ? unsigned(m.orders[i]) : 0);
  w.Text("M.K.", 4);
  int highest = 0;
  for (int o : m.orders) highest = std::max(highest, o);
  for (int p = 0; p <= highest; ++p) WritePattern(w, m, m.patterns[p], use, p == m.orders[0]);
  for (const std::vector<int8_t>& d : data) {
    for (int8_t v : d) w.U8(uint8_t(v));
  }
  return true;
}
