// xmwriter: writes a FastTracker 2 XM module, version 0x0104, with packed patterns, one
// instrument per sample with a volume envelope, and 16-bit delta-coded samples.
// Needs module.h and bytes.h.

#include <cmath>

#include "tunes/bytes.h"
#include "tunes/writers.h"

// Serialises a module front to back into one byte vector: file header with order table, then
// patterns, then instruments, each followed by its sample. WriteXm checks the module first, so the
// helpers can rely on its limits and indexes. No field is patched afterwards, so each size has to
// be known before the data it describes. Notes and samples share one pitch reference: EncodeCell
// shifts MIDI notes to XM notes, and Tuning corrects each sample to match that shift.
#define XM_HEADER_SIZE 276
#define XM_INSTRUMENT_SIZE 263
#define XM_SAMPLE_HEADER_SIZE 40
#define XM_NOTE_OFF 97
#define XM_MIDI_OFFSET 11  // XM note 49 (C-4) is MIDI 60
#define XM_C4_RATE 8363.0
#define XM_MAX_ENV_POINTS 12

struct SXmFx {
  EFx fx;
  uint8_t number;
};
// Speed and tempo share effect 0xF; the parameter alone tells them apart, which is why EncodeCell
// clamps both.
static const SXmFx kXmFx[] = {
    {EFx::Arpeggio, 0x0}, {EFx::TonePorta, 0x3}, {EFx::Vibrato, 0x4}, {EFx::VolSlide, 0xA},
    {EFx::SetSpeed, 0xF}, {EFx::SetTempo, 0xF}, {EFx::PosJump, 0xB}, {EFx::PatBreak, 0xD},
    {EFx::NoteCut, 0xE},  {EFx::SetPan, 0x8},
};

// The five fields of an XM cell; 0 means empty.
struct SXmCell {
  uint8_t field[5] = {0, 0, 0, 0, 0};
};

static SXmCell EncodeCell(const SCell& c) {
  SXmCell x;
  // MIDI 60 becomes 49. MIDI 108 would become 97, the key-off code, so it is folded down an octave
  // to 85.
  if (c.note >= 0) x.field[0] = uint8_t(FoldNote(c.note - XM_MIDI_OFFSET, 1, 96));
  if (c.note == kNoteOff) x.field[0] = XM_NOTE_OFF;
  x.field[1] = c.instrument;
  // Set volume runs from 0x10 to 0x50, so volume 0 is stored as 0x10 and stays distinct from an
  // empty field.
  if (c.volume >= 0) x.field[2] = uint8_t(0x10 + std::min<int>(c.volume, 64));
  // A cut is written as volume 0 and must come after the line above to override the cell's own
  // volume.
  if (c.note == kNoteCut) x.field[2] = 0x10;
  for (const SXmFx& f : kXmFx) {
    // An effect without a table row leaves both effect fields empty.
    if (f.fx != c.fx || c.fx == EFx::None) continue;
    x.field[3] = f.number;
    x.field[4] = c.param;
    // The row is stored as two decimal digits: row 16 becomes 0x16, not 0x10.
    if (c.fx == EFx::PatBreak) x.field[4] = uint8_t((c.param / 10) * 16 + c.param % 10);
    if (c.fx == EFx::NoteCut) x.field[4] = uint8_t(0xC0 | (c.param & 0x0F));
    // Effect 0xF sets the speed below 32 and the tempo from 32 up, so speed is held to 1..31 and
    // tempo to at least 32.
    if (c.fx == EFx::SetSpeed) x.field[4] = uint8_t(std::max(1, std::min<int>(c.param, 31)));
    if (c.fx == EFx::SetTempo) x.field[4] = uint8_t(std::max<int>(c.param, 32));
  }
  return x;
}

// Packs a pattern: a cell with every field is stored whole, others behind a mask byte.
static void WritePattern(CByteWriter& w, const SPattern& p) {
  // Packed into its own buffer because the pattern header gives the packed size before the data.
  std::vector<uint8_t> packed;
  for (const SCell& c : p.cells) {
    const SXmCell x = EncodeCell(c);
    uint8_t mask = 0;
    for (int f = 0; f < 5; ++f) mask |= x.field[f] ? uint8_t(1 << f) : 0;
    // A whole cell needs no mask: its first byte is a note of 1 to 97, so the high bit that marks
    // a mask is clear.
    if (mask == 0x1F) {
      packed.insert(packed.end(), x.field, x.field + 5);
      continue;
    }
    // Note 49 with instrument 1 becomes 0x83, 49, 1; an empty cell is the single byte 0x80.
    packed.push_back(0x80 | mask);
    for (int f = 0; f < 5; ++f) {
      if (x.field[f]) packed.push_back(x.field[f]);
    }
  }
  // Header length: 4 bytes for this field, 1 for the packing type, 2 for rows and 2 for packed
  // size.
  w.U32(9);
  w.U8(0);
  w.U16(unsigned(p.rows));
  w.U16(unsigned(packed.size()));
  for (uint8_t b : packed) w.U8(b);
}

// Relative note and finetune that make the sample sound its MIDI note at each XM note.
static void Tuning(const SSample& s, int& relative, int& finetune) {
  // A sample at 44100 Hz with root 60 gives t = 28.78, so relative is 29 and finetune, in 1/128
  // semitones, is -28. A higher root lowers t.
  const double t = 60.0 - s.root + 12.0 * std::log2(s.rate / XM_C4_RATE);
  relative = int(std::floor(t + 0.5));
  finetune = int(std::floor((t - relative) * 128.0 + 0.5));
  finetune = std::max(-128, std::min(127, finetune));
}

static void WriteEnvelope(CByteWriter& w, const SInstrument& ins) {
  // The table has a fixed size of 48 bytes, so unused points are written as zeros.
  for (size_t i = 0; i < XM_MAX_ENV_POINTS; ++i) {
    w.U16(i < ins.volEnv.size() ? ins.volEnv[i].tick : 0);
    w.U16(i < ins.volEnv.size() ? ins.volEnv[i].value : 0);
  }
}

static void WriteInstrument(CByteWriter& w, const SModule& m, const SInstrument& ins) {
  // Instruments naming the same sample each store their own copy of it.
  const SSample& s = m.samples[ins.sample];
  const size_t points = std::min<size_t>(ins.volEnv.size(), XM_MAX_ENV_POINTS);
  w.U32(XM_INSTRUMENT_SIZE);
  w.Text(ins.name, 22);
  w.U8(0);
  w.U16(1);
  w.U32(XM_SAMPLE_HEADER_SIZE);
  w.Zeros(96);  // every key plays sample 0
  WriteEnvelope(w, ins);
  w.Zeros(48);  // no panning envelope
  w.U8(unsigned(points));
  w.U8(0);
  w.U8(ins.sustain >= 0 ? unsigned(ins.sustain) : 0);
  w.U8(0);
  w.U8(0);
  w.Zeros(3);
  // Bit 0 turns the envelope on and bit 1 its sustain point; with fewer than two points both stay
  // off.
  w.U8((points >= 2 ? 1 : 0) | (points >= 2 && ins.sustain >= 0 ? 2 : 0));
  w.U8(0);
  w.Zeros(4);  // no auto-vibrato
  w.U16(ins.fadeout);
  // The fields so far take 241 bytes, and the padding brings them to the size declared at the
  // start.
  w.Zeros(XM_INSTRUMENT_SIZE - 241);

  int relative, finetune;
  Tuning(s, relative, finetune);
  const uint32_t frames = uint32_t(s.pcm.size());
  // Lengths and loop points are in bytes, two per frame: a loop from frame 1000 to 1500 is stored
  // as start 2000, length 1000.
  w.U32(frames * 2);
  w.U32(s.loop ? s.loopStart * 2 : 0);
  w.U32(s.loop ? (s.loopEnd - s.loopStart) * 2 : 0);
  w.U8(unsigned(std::min(s.volume, 64)));
  w.U8(uint8_t(int8_t(finetune)));
  w.U8((s.loop ? 1 : 0) | 0x10);
  w.U8(unsigned(std::max(0, std::min(255, ins.pan))));
  w.U8(uint8_t(int8_t(relative)));
  w.U8(0);
  w.Text(s.name, 22);
  int16_t previous = 0;
  for (int16_t v : s.pcm) {
    // Differences wrap at 16 bits, and the reader's sum wraps back: 30000 to -30000 is stored as
    // 5536.
    w.U16(uint16_t(int16_t(v - previous)));
    previous = v;
  }
}

bool WriteXm(const SModule& m, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  if (!CheckModule(m, error)) return false;
  if (m.channels < 2 || m.channels > 32 || m.instruments.size() > 128 ||
      m.patterns.size() > 256 || m.orders.size() > 256) {
    error = "an XM holds 2 to 32 channels, 128 instruments, 256 patterns and orders";
    return false;
  }
  for (const SPattern& p : m.patterns) {
    if (p.rows > 256) {
      error = "an XM pattern has at most 256 rows";
      return false;
    }
  }
  CByteWriter w(out);
  w.Text("Extended Module: ", 17);
  w.Text(m.title, 20);
  w.U8(0x1A);
  w.Text("Frostel composer", 20);
  w.U16(0x0104);
  // The size counts from this field: 4 bytes, eight 16-bit values and the 256-byte order table.
  w.U32(XM_HEADER_SIZE);
  w.U16(unsigned(m.orders.size()));
  w.U16(unsigned(m.restart));
  w.U16(unsigned(m.channels));
  w.U16(unsigned(m.patterns.size()));
  w.U16(unsigned(m.instruments.size()));
  w.U16(1);  // linear frequencies
  w.U16(unsigned(m.speed));
  w.U16(unsigned(m.tempo));
  for (size_t i = 0; i < 256; ++i) w.U8(i < m.orders.size() ? unsigned(m.orders[i]) : 0);
  for (const SPattern& p : m.patterns) WritePattern(w, p);
  for (const SInstrument& ins : m.instruments) WriteInstrument(w, m, ins);
  return true;
}
