// itwriter: writes an Impulse Tracker IT module in instrument mode with linear slides, one
// instrument per sample with a volume envelope, and uncompressed signed 16-bit samples.
// Needs module.h and bytes.h.

#include <cmath>

#include "tunes/bytes.h"
#include "tunes/writers.h"

// Serialises an SModule into an IT file in one forward pass over the caller's vector. WriteIt
// first turns away a module that CheckModule or the IT limits refuse, then writes the header, the
// orders and a table of zeroed offsets. Each instrument, sample header and pattern patches the
// next slot of that table just before it is written, so the three loops must run in exactly that
// order. Sample data comes last and fills the pointer each sample header left open.
#define IT_VERSION 0x0214
#define IT_FLAGS 0x0D        // stereo, instruments, linear slides
#define IT_MIX_VOLUME 48
#define IT_INSTRUMENT_SIZE 554
#define IT_SAMPLE_SIZE 80
#define IT_NOTE_OFF 255
#define IT_NOTE_CUT 254
#define IT_ORDER_END 255
#define IT_MAX_ENV_POINTS 25

struct SItFx {
  EFx fx;
  char letter;
};
static const SItFx kItFx[] = {
    {EFx::Arpeggio, 'J'}, {EFx::TonePorta, 'G'}, {EFx::Vibrato, 'H'}, {EFx::VolSlide, 'D'},
    {EFx::SetSpeed, 'A'}, {EFx::SetTempo, 'T'},  {EFx::PosJump, 'B'}, {EFx::PatBreak, 'C'},
    {EFx::NoteCut, 'S'},  {EFx::SetPan, 'X'},
};

// The fields of an IT cell and which of them are present (mask bits 0..3).
struct SItCell {
  uint8_t mask = 0, note = 0, instrument = 0, volume = 0, command = 0, param = 0;
};

// Sets a mask bit for each field the cell has, so that WritePattern can leave out the rest; a cell
// whose mask stays 0 takes no bytes at all.
static SItCell EncodeCell(const SCell& c) {
  SItCell x;
  if (c.note >= 0 || c.note == kNoteOff || c.note == kNoteCut) {
    x.mask |= 1;
    // Notes above 119 come down by octaves, so MIDI 125 becomes 113. Off and cut use values beyond
    // that range and must not be folded.
    x.note = c.note == kNoteOff ? IT_NOTE_OFF
             : c.note == kNoteCut ? IT_NOTE_CUT
                                  : uint8_t(FoldNote(c.note, 0, 119));
  }
  if (c.instrument) {
    x.mask |= 2;
    x.instrument = c.instrument;
  }
  if (c.volume >= 0) {
    x.mask |= 4;
    x.volume = uint8_t(std::min<int>(c.volume, 64));
  }
  for (const SItFx& f : kItFx) {
    if (f.fx != c.fx || c.fx == EFx::None) continue;
    x.mask |= 8;
    x.command = uint8_t(f.letter - 'A' + 1);
    x.param = c.param;
    // S covers many commands and the high nibble C selects note cut, which leaves four bits for
    // the tick: tick 3 gives SC3.
    if (c.fx == EFx::NoteCut) x.param = uint8_t(0xC0 | (c.param & 0x0F));
    // T with a parameter below 32 slides the tempo and does not set it, hence the floor.
    if (c.fx == EFx::SetTempo) x.param = uint8_t(std::max<int>(c.param, 32));
  }
  return x;
}

static void WritePattern(CByteWriter& w, const SPattern& p, int channels) {
  std::vector<uint8_t> packed;
  for (int r = 0; r < p.rows; ++r) {
    for (int ch = 0; ch < channels; ++ch) {
      const SItCell x = EncodeCell(p.cells[r * channels + ch]);
      if (!x.mask) continue;
      // Channels count from 1 because a zero byte ends the row. The high bit says that a mask byte
      // follows; it is set each time, so no cell depends on a mask sent earlier.
      packed.push_back(uint8_t((ch + 1) | 0x80));
      packed.push_back(x.mask);
      if (x.mask & 1) packed.push_back(x.note);
      if (x.mask & 2) packed.push_back(x.instrument);
      if (x.mask & 4) packed.push_back(x.volume);
      if (x.mask & 8) {
        packed.push_back(x.command);
        packed.push_back(x.param);
      }
    }
    packed.push_back(0);
  }
  w.U16(unsigned(packed.size()));
  w.U16(unsigned(p.rows));
  w.Zeros(4);
  for (uint8_t b : packed) w.U8(b);
}

static void WriteVolumeEnvelope(CByteWriter& w, const SInstrument& ins) {
  const size_t points = std::min<size_t>(ins.volEnv.size(), IT_MAX_ENV_POINTS);
  const bool on = points >= 2;
  const bool sustain = on && ins.sustain >= 0 && size_t(ins.sustain) < points;
  w.U8((on ? 1 : 0) | (sustain ? 4 : 0));
  w.U8(unsigned(points));
  w.U8(0);
  w.U8(0);
  // IT sustains by looping between two points; giving the same index twice holds that single
  // point.
  w.U8(sustain ? unsigned(ins.sustain) : 0);
  w.U8(sustain ? unsigned(ins.sustain) : 0);
  for (size_t i = 0; i < IT_MAX_ENV_POINTS; ++i) {
    w.U8(i < points ? ins.volEnv[i].value : 0);
    w.U16(i < points ? ins.volEnv[i].tick : 0);
  }
  w.U8(0);
}

// An envelope that is off: pan and pitch.
static void WriteEmptyEnvelope(CByteWriter& w) { w.Zeros(82); }

static void WriteInstrument(CByteWriter& w, const SInstrument& ins) {
  w.Text("IMPI", 4);
  w.Zeros(12);
  w.U8(0);
  w.U8(0);  // new note cuts the old one
  w.U8(0);
  w.U8(0);
  // Scales the fade-out down by 32, adding 1 so that a small value does not turn into 0, which
  // never fades: 256 gives 9, 20 gives 1, and 0 stays 0.
  w.U16(std::min<unsigned>(ins.fadeout / 32 + (ins.fadeout ? 1 : 0), 1024));
  w.U8(0);
  w.U8(60);
  w.U8(128);
  w.U8(128 | 32);  // no instrument pan: the channels place the parts
  w.U8(0);
  w.U8(0);
  w.U16(IT_VERSION);
  w.U8(1);
  w.U8(0);
  w.Text(ins.name, 26);
  w.U8(0);
  w.U8(0);
  w.U8(0);
  w.U8(255);
  w.U16(0xFFFF);
  // The keyboard table sends each note to itself and to the one sample, numbered from 1 here
  // because 0 means no sample.
  for (int note = 0; note < 120; ++note) {
    w.U8(unsigned(note));
    w.U8(unsigned(ins.sample + 1));
  }
  WriteVolumeEnvelope(w, ins);
  WriteEmptyEnvelope(w);
  WriteEmptyEnvelope(w);
  w.Zeros(4);
}

// Writes a sample header; returns the offset of its data pointer for patching.
static size_t WriteSampleHeader(CByteWriter& w, const SSample& s) {
  w.Text("IMPS", 4);
  w.Zeros(12);
  w.U8(0);
  w.U8(64);
  w.U8(1 | 2 | (s.loop ? 16 : 0));
  w.U8(unsigned(std::min(s.volume, 64)));
  w.Text(s.name, 26);
  w.U8(1);  // signed
  w.U8(0);
  // IT counts the length and the loop points in frames, not bytes, so 16-bit data needs no
  // doubling.
  w.U32(uint32_t(s.pcm.size()));
  w.U32(s.loop ? s.loopStart : 0);
  w.U32(s.loop ? s.loopEnd : 0);
  // The header wants the rate that sounds middle C: 44100 Hz with root 72 becomes 22050, an octave
  // lower.
  w.U32(uint32_t(std::lround(s.rate * std::pow(2.0, (60.0 - s.root) / 12.0))));
  w.U32(0);
  w.U32(0);
  const size_t pointer = w.Size();
  w.U32(0);
  w.Zeros(4);
  return pointer;
}

bool WriteIt(const SModule& m, std::vector<uint8_t>& out, std::string& error) {
  out.clear();
  if (!CheckModule(m, error)) return false;
  if (m.channels < 1 || m.channels > 64 || m.instruments.size() > 99 ||
      m.samples.size() > 99 || m.patterns.size() > 200 || m.orders.size() > 255) {
    error = "an IT holds 1 to 64 channels, 99 instruments and samples, 200 patterns";
    return false;
  }
  for (const SPattern& p : m.patterns) {
    if (p.rows > 200) {
      error = "an IT pattern has at most 200 rows";
      return false;
    }
  }
  CByteWriter w(out);
  w.Text("IMPM", 4);
  w.Text(m.title, 26);
  w.U16(0x1004);  // row highlights
  w.U16(unsigned(m.orders.size() + 1));
  w.U16(unsigned(m.instruments.size()));
  w.U16(unsigned(m.samples.size()));
  w.U16(unsigned(m.patterns.size()));
  w.U16(IT_VERSION);
  w.U16(IT_VERSION);
  w.U16(IT_FLAGS);
  w.U16(0);
  w.U8(128);
  w.U8(IT_MIX_VOLUME);
  w.U8(unsigned(m.speed));
  w.U8(unsigned(m.tempo));
  w.U8(128);
  w.U8(0);
  w.U16(0);
  w.U32(0);
  w.U32(0);
  // The header has 64 pan entries whatever m.channels is. Pans shrink from 0..255 to 0..63, so 128
  // becomes 32, the centre; adding 128 switches an unused channel off.
  for (int ch = 0; ch < 64; ++ch) {
    const int pan = ch < int(m.channelPan.size()) ? m.channelPan[ch] : 128;
    w.U8(ch < m.channels ? unsigned(std::max(0, std::min(255, pan))) / 4 : 128 + 32);
  }
  for (int ch = 0; ch < 64; ++ch) w.U8(64);
  for (int o : m.orders) w.U8(unsigned(o));
  w.U8(IT_ORDER_END);
  const size_t table = w.Size();
  w.Zeros(4 * (m.instruments.size() + m.samples.size() + m.patterns.size()));
  size_t slot = table;
  for (const SInstrument& ins : m.instruments) {
    w.PatchU32(slot, uint32_t(w.Size()));
    slot += 4;
    WriteInstrument(w, ins);
  }
  std::vector<size_t> pointers;
  for (const SSample& s : m.samples) {
    w.PatchU32(slot, uint32_t(w.Size()));
    slot += 4;
    pointers.push_back(WriteSampleHeader(w, s));
  }
  for (const SPattern& p : m.patterns) {
    w.PatchU32(slot, uint32_t(w.Size()));
    slot += 4;
    WritePattern(w, p, m.channels);
  }
  for (size_t i = 0; i < m.samples.size(); ++i) {
    w.PatchU32(pointers[i], uint32_t(w.Size()));
    for (int16_t v : m.samples[i].pcm) w.U16(uint16_t(v));
  }
  return true;
}
