// module: the in-memory tracker module that the composer fills and the MOD, XM and IT writers
// write. Notes are MIDI numbers (60 = middle C), effects are named once here and mapped to each
// format's own letters by its writer. Needs only the standard library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Note values besides MIDI 0..127.
enum : int16_t { kNoNote = -1, kNoteOff = -2, kNoteCut = -3 };

// The effects the composer uses; each writer maps them to its format.
enum class EFx : uint8_t {
  None,
  Arpeggio,    // param xy: semitones x and y above the note
  TonePorta,   // param: slide speed towards the note of the cell
  Vibrato,     // param xy: speed x, depth y
  VolSlide,    // param xy: up x or down y per tick (one of them zero)
  SetSpeed,    // param: ticks per row
  SetTempo,    // param: beats per minute (32..255)
  PosJump,     // param: order to continue at
  PatBreak,    // param: row of the next pattern to start at
  NoteCut,     // param: tick at which the note is cut
  SetPan,      // param: 0 left .. 255 right
};

// One cell of a pattern.
struct SCell {
  int16_t note = kNoNote;  // MIDI note, kNoteOff, kNoteCut or kNoNote
  uint8_t instrument = 0;  // 1-based; 0 keeps the channel's instrument
  int8_t volume = -1;      // 0..64, -1 for none
  EFx fx = EFx::None;
  uint8_t param = 0;
};

// A pattern: rows x channels cells, row-major.
struct SPattern {
  int rows = 64;
  std::vector<SCell> cells;  // rows * channel count
};

// A mono 16-bit sample. rate and root say how it is tuned: played at rate Hz it sounds MIDI note
// root (fractional notes carry the fine tuning).
struct SSample {
  std::string name;
  std::vector<int16_t> pcm;
  double rate = 8363.0;
  double root = 60.0;
  bool loop = false;
  uint32_t loopStart = 0, loopEnd = 0;  // in frames, loopEnd exclusive
  int volume = 64;                      // default volume 0..64
};

// A volume envelope point: tick and value 0..64.
struct SEnvPoint {
  uint16_t tick;
  uint8_t value;
};

// An instrument: one sample over the whole keyboard with a volume envelope.
struct SInstrument {
  std::string name;
  int sample = 0;                 // 0-based index into SModule::samples
  std::vector<SEnvPoint> volEnv;  // empty: no envelope
  int sustain = -1;               // envelope point held while the note is on, -1 none
  uint16_t fadeout = 256;         // after note-off, 0..4095 (XM and IT scale)
  int pan = 128;                  // 0 left .. 255 right (XM; IT pans by channel)
};

struct SModule {
  std::string title;
  int channels = 4;
  int speed = 6, tempo = 125;
  int restart = 0;                 // order to loop back to at the end
  std::vector<int> orders;         // pattern indices
  std::vector<SPattern> patterns;
  std::vector<SSample> samples;
  std::vector<SInstrument> instruments;  // MOD ignores these and uses samples 1:1
  std::vector<int> channelPan;     // per channel 0..255 (XM/IT); empty: centre
};

// Cell access helper.
inline SCell& CellAt(SModule& m, int pattern, int row, int channel) {
  return m.patterns[pattern].cells[row * m.channels + channel];
}

// Moves a MIDI note by octaves until it lies in lo..hi (hi - lo must be at least 11).
int FoldNote(int note, int lo, int hi);

// Checks what every writer relies on: cell counts match rows x channels, orders name existing
// patterns, instruments name existing samples, loops lie inside their samples. Returns false with
// the reason in error.
bool CheckModule(const SModule& m, std::string& error);

// Resamples s (linear interpolation) so that it plays at newRate with the same pitch; loop
// points move with it. An empty sample stays empty.
void ResampleTo(SSample& s, double newRate);
