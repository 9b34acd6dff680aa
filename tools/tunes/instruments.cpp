// instruments: the catalogue table, SoundFont look-up with synthesised fallbacks, trimming and
// envelopes. Needs sf2.h and synth.h.

#include "tunes/instruments.h"

#include <cmath>
#include <cstdlib>

#include "tunes/synth.h"

// Builds a playable sample and its instrument settings from a catalogue name. MakeInstrument looks
// up the row, takes the sample from the SoundFont or, failing that, from the synthesiser, then
// lowers its rate, trims it, levels it and attaches the row's envelope. The steps run in that
// order because each works on the result of the one before. LoadSystemSoundFont supplies the font,
// but without one each row still has a synthesised source to fall back on.
#define FADE_SECONDS 0.08
#define SAMPLE_PEAK 30000.0

// The General MIDI SoundFonts that Debian installs, best first.
static const char* const kSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
};

// Volume envelope shapes, in ticks (about 50 a second).
enum EEnvelope { ENV_NONE, ENV_HOLD, ENV_PAD, ENV_PLUCK, ENV_BELL, ENV_PIANO };
struct SEnvelopeShape {
  std::vector<SEnvPoint> points;
  // Index of the point where a held note stays, or -1 for none.
  int sustain;
  uint16_t fadeout;
};
// Indexed by EEnvelope, so the order of the rows must match the enum. The hold and pad shapes
// sustain on their last point, index 2; the pluck, bell and piano shapes have no sustain and run
// down to 0 even while the note is held.
static const SEnvelopeShape kEnvelopes[] = {
    {{}, -1, 0},
    {{{0, 60}, {3, 64}, {12, 56}}, 2, 1600},
    {{{0, 8}, {24, 56}, {60, 48}}, 2, 500},
    {{{0, 64}, {6, 44}, {30, 20}, {70, 0}}, -1, 2000},
    {{{0, 64}, {12, 40}, {80, 16}, {180, 0}}, -1, 600},
    {{{0, 64}, {20, 40}, {150, 10}, {300, 0}}, -1, 1200},
};

// One catalogue row: the SoundFont source (bank, program, key; program -1 for none), the
// synthesised fallback, the envelope, the longest sample kept and the highest rate.
struct SCatalogueRow {
  const char* name;
  int bank, program, key;
  const char* synth;
  EEnvelope envelope;
  double seconds;
  int maxRate;
  int volume;
};
// Bank 128 marks the drum kit, where key selects the drum; elsewhere key is the note to look up.
// Rows with program -1 skip the font, so their bank and key choose no sample.
static const SCatalogueRow kCatalogue[] = {
    {"piano", 0, 0, 72, "pluck", ENV_PIANO, 1.2, 22050, 64},
    {"epiano", 0, 4, 72, "bell", ENV_PIANO, 1.2, 22050, 64},
    {"celesta", 0, 8, 84, "bell", ENV_BELL, 1.0, 22050, 64},
    {"glock", 0, 9, 84, "bell", ENV_BELL, 1.0, 22050, 64},
    {"musicbox", 0, 10, 84, "bell", ENV_BELL, 1.0, 22050, 64},
    {"vibes", 0, 11, 72, "bell", ENV_BELL, 1.0, 22050, 64},
    {"marimba", 0, 12, 72, "pluck", ENV_PLUCK, 0.6, 22050, 64},
    {"tubular", 0, 14, 72, "bell", ENV_BELL, 1.2, 22050, 64},
    {"organ", 0, 19, 60, "organ", ENV_HOLD, 1.0, 22050, 64},
    {"accordion", 0, 21, 60, "organ", ENV_HOLD, 1.0, 22050, 64},
    {"guitar", 0, 24, 60, "pluck", ENV_PLUCK, 1.0, 22050, 64},
    {"acbass", 0, 32, 36, "bass", ENV_PLUCK, 0.8, 11025, 64},
    {"fbass", 0, 33, 36, "bass", ENV_HOLD, 0.8, 11025, 64},
    {"synbass", 0, 38, 36, "bass", ENV_HOLD, 0.8, 11025, 64},
    {"violin", 0, 40, 72, "pad", ENV_HOLD, 1.0, 22050, 64},
    {"cello", 0, 42, 48, "pad", ENV_HOLD, 1.0, 16000, 64},
    {"pizz", 0, 45, 60, "pluck", ENV_PLUCK, 0.5, 22050, 64},
    {"harp", 0, 46, 60, "pluck", ENV_PLUCK, 1.0, 22050, 64},
    {"timpani", 0, 47, 48, "kick", ENV_NONE, 0.8, 16000, 64},
    {"strings", 0, 48, 60, "pad", ENV_PAD, 1.0, 16000, 64},
    {"slowstr", 0, 49, 60, "pad", ENV_PAD, 1.0, 16000, 64},
    {"choir", 0, 52, 60, "choir", ENV_PAD, 1.0, 16000, 64},
    {"voice", 0, 53, 60, "choir", ENV_HOLD, 1.0, 16000, 64},
    {"trumpet", 0, 56, 67, "lead", ENV_HOLD, 1.0, 22050, 64},
    {"horn", 0, 60, 60, "organ", ENV_HOLD, 1.0, 16000, 64},
    {"brass", 0, 61, 60, "lead", ENV_HOLD, 1.0, 22050, 64},
    {"oboe", 0, 68, 72, "lead", ENV_HOLD, 1.0, 22050, 64},
    {"bassoon", 0, 70, 48, "bass", ENV_HOLD, 1.0, 16000, 64},
    {"clarinet", 0, 71, 67, "square", ENV_HOLD, 1.0, 22050, 64},
    {"flute", 0, 73, 79, "flute", ENV_HOLD, 1.0, 22050, 64},
    {"recorder", 0, 74, 72, "flute", ENV_HOLD, 1.0, 22050, 64},
    {"panflute", 0, 75, 72, "flute", ENV_HOLD, 1.0, 22050, 64},
    {"sqlead", -1, -1, 0, "square", ENV_HOLD, 1.0, 22050, 48},
    {"lead", -1, -1, 0, "lead", ENV_HOLD, 1.0, 22050, 56},
    {"synpad", -1, -1, 0, "pad", ENV_PAD, 1.0, 16000, 64},
    {"bell", -1, -1, 0, "bell", ENV_BELL, 1.2, 22050, 64},
    {"pluck", -1, -1, 0, "pluck", ENV_PLUCK, 0.9, 22050, 64},
    {"sbass", -1, -1, 0, "bass", ENV_HOLD, 1.0, 11025, 64},
    {"kick", 128, 0, 36, "kick", ENV_NONE, 0.4, 16000, 64},
    {"snare", 128, 0, 38, "snare", ENV_NONE, 0.3, 22050, 64},
    {"hat", 128, 0, 42, "hat", ENV_NONE, 0.15, 22050, 64},
    {"openhat", 128, 0, 46, "openhat", ENV_NONE, 0.4, 22050, 64},
    {"crash", 128, 0, 49, "crash", ENV_NONE, 1.2, 16000, 64},
    {"ride", 128, 0, 51, "crash", ENV_NONE, 0.8, 22050, 64},
    {"tamb", 128, 0, 54, "jingle", ENV_NONE, 0.4, 22050, 64},
    {"triangle", 128, 0, 81, "bell", ENV_NONE, 1.0, 22050, 64},
    {"jingle", -1, -1, 0, "jingle", ENV_NONE, 0.3, 22050, 64},
    {"synkick", -1, -1, 0, "kick", ENV_NONE, 0.35, 16000, 64},
    {"synsnare", -1, -1, 0, "snare", ENV_NONE, 0.25, 22050, 64},
    {"synhat", -1, -1, 0, "hat", ENV_NONE, 0.07, 22050, 64},
};

static const SCatalogueRow* FindRow(const std::string& name) {
  for (const SCatalogueRow& r : kCatalogue) {
    if (name == r.name) return &r;
  }
  return nullptr;
}

bool IsInstrument(const std::string& name) { return FindRow(name) != nullptr; }

bool LoadSystemSoundFont(CSoundFont& font) {
  // The first file that loads wins, so the order of the list is the order of preference.
  for (const char* path : kSoundFonts) {
    if (font.Load(path)) return true;
  }
  return false;
}

// Cuts a one-shot to the catalogue length with a short fade, or a looped sample after its loop.
static void Trim(SSample& s, double seconds) {
  // A looped sample ignores seconds: playback stays inside the loop, so what follows loopEnd is
  // not needed.
  if (s.loop) {
    s.pcm.resize(s.loopEnd);
    return;
  }
  const size_t keep = std::min(s.pcm.size(), size_t(seconds * s.rate));
  // The fade runs linearly from full level and avoids a click at the cut. It cannot be longer than
  // the sample: synhat keeps at most 0.07 seconds, less than FADE_SECONDS, so it fades over its
  // whole length.
  const size_t fade = std::min(keep, size_t(FADE_SECONDS * s.rate));
  s.pcm.resize(keep);
  for (size_t i = 0; i < fade; ++i) {
    int16_t& v = s.pcm[keep - fade + i];
    v = int16_t(double(v) * double(fade - i) / double(fade));
  }
}

static void Normalise(SSample& s) {
  // Starting at 1 keeps the division below valid for an empty or silent sample. A peak of 10000
  // gives a gain of 3, and as no result exceeds 30000 the values still fit in 16 bits.
  int peak = 1;
  for (int16_t v : s.pcm) peak = std::max(peak, std::abs(int(v)));
  const double g = SAMPLE_PEAK / peak;
  for (int16_t& v : s.pcm) v = int16_t(std::lround(v * g));
}

// Returns false for a name outside the catalogue or when the fallback cannot be synthesised. The
// catalogue volume set here is a default; AddInstrument replaces it with the role's volume.
bool MakeInstrument(const std::string& name, const CSoundFont* font, SSample& sample,
                    SInstrument& instrument) {
  const SCatalogueRow* row = FindRow(name);
  if (!row) return false;
  // The tests run left to right, so the font is only asked when there is one and the row names a
  // program. A failed look-up leads to the fallback.
  const bool fromFont = font && row->program >= 0 && font->Find(row->bank, row->program, row->key, sample);
  if (!fromFont && !SynthSample(row->synth, sample)) return false;
  if (row->envelope == ENV_NONE) sample.loop = false;  // drums ring out once, whatever the font says
  if (sample.rate > row->maxRate) ResampleTo(sample, row->maxRate);
  // Clearing the loop flag first makes Trim cut and fade drums as one-shots. Normalise comes
  // after, so a peak that was cut away does not hold the level down.
  Trim(sample, row->seconds);
  Normalise(sample);
  sample.name = name;
  sample.volume = row->volume;
  // Drums play at their recorded pitch from middle C, whatever key the SoundFont files them under.
  if (row->bank == 128 || (!fromFont && row->envelope == ENV_NONE)) sample.root = 60;
  const SEnvelopeShape& env = kEnvelopes[row->envelope];
  instrument = SInstrument();
  instrument.name = name;
  instrument.volEnv = env.points;
  instrument.sustain = env.sustain;
  instrument.fadeout = env.fadeout;
  return true;
}
