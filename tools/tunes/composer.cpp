// composer: the role generators (tables of styles), the channel plans of the three formats and
// the pattern cutter. Needs notation.h, instruments.h, writers.h.

#include "tunes/composer.h"

#include <cmath>
#include <map>

#include "tunes/instruments.h"
#include "tunes/writers.h"

// Turns a parsed tune into module data. ComposeTune first makes the instruments of the roles that
// sound, then SectionTracks renders each section: style functions turn chords into lists of SPlay,
// and Lay writes those into one Track per role. The channel plan merges the tracks into one long
// stream of cells per channel, which Cut slices into patterns; equal patterns are stored once and
// the last one jumps back to the loop start. The harmony voicing is carried from section to
// section, and the gain is applied last. WriteTuneModule then picks the writer for the tune's
// format.
#define MAX_PATTERN_ROWS 64
#define BASS_LOW 36         // the bass root lies in BASS_LOW..BASS_LOW + 11
#define VOICING_LOW 55      // harmony voices lie in VOICING_LOW..VOICING_LOW + 17
// ArpTones puts the chord root in the octave from here up; Alberti lowers that floor by 5 and
// Bells raises it by 12.
#define ARP_LOW 60
#define STAB_ROWS 2
#define STAB_FADE 0x04      // volume slide down on a stab's second row
#define VIBRATO_DELAY 4     // rows before a long note starts to waver
#define VIBRATO_MIN_ROWS 8

// One note a role plays: where, what, how loud, with which effect on its first row.
struct SPlay {
  // Counted from the start of the section; Lay drops plays that fall outside it.
  int row;
  // kNoNote also occurs, for a play that only adds an effect to a note already sounding.
  int note;  // MIDI, or kNoteOff
  int volume;
  EFx fx = EFx::None;
  uint8_t param = 0;
  int fxRows = 1;  // rows the effect lasts (vibrato and arpeggio run over the note)
};

typedef std::vector<SCell> Track;  // one role over one section

// ---- chords -------------------------------------------------------------------------------

static const SChord* ChordAt(const SSection& s, int row) {
  // A chord covers start up to but not including start + length, so a boundary row belongs to the
  // later chord. A row no chord covers, such as the one past the section's end, gives null.
  for (const SChord& c : s.chords) {
    if (row >= c.start && row < c.start + c.length) return &c;
  }
  return nullptr;
}

// The one note of pitch class pc in low..low + 11. The remainder is negative when pc is below low,
// hence the + 12 and second % 12: Place(0, 55) has -55 % 12 = -7, which becomes 5 and gives 60.
static int Place(int pc, int low) { return low + ((pc - low) % 12 + 12) % 12; }

// Up to three chord tones for the harmony voices: a triad, or the top three of a larger chord.
static std::vector<int> HarmonyTones(const SChord& c) {
  std::vector<int> t;
  // A four-note chord starts at index 1 and so loses its root, which the bass can supply: {0, 4,
  // 7, 10} leaves 4, 7 and 10.
  const size_t first = c.intervals.size() > 3 ? c.intervals.size() - 3 : 0;
  for (size_t i = first; i < c.intervals.size(); ++i) t.push_back((c.root + c.intervals[i]) % 12);
  return t;
}

// Each voice takes the chord tone nearest to where it was, keeping the voices apart.
static std::vector<int> Voicing(const SChord& c, const std::vector<int>& previous) {
  // Voices choose in order, so earlier ones get first pick. From {60, 64, 67} to F major (5, 9,
  // 0), the first stays on 60, the second moves to 65, and the third takes the tone left, 69. A
  // chord needs at least one interval for best to be set.
  std::vector<int> tones = HarmonyTones(c), out;
  std::vector<bool> used(tones.size(), false);
  for (size_t v = 0; v < previous.size(); ++v) {
    int best = -1, bestNote = 0;
    for (size_t k = 0; k < tones.size(); ++k) {
      // A tone is taken once while there are enough for all voices; a chord with fewer tones than
      // voices may double them.
      if (used[k] && tones.size() >= previous.size()) continue;
      int n = Place(tones[k], previous[v] - 6);
      // Place returns a note from 6 below to 5 above the previous one. Near the edges of the range
      // that can fall outside, and an octave shift brings it back.
      if (n < VOICING_LOW) n += 12;
      if (n > VOICING_LOW + 17) n -= 12;
      if (best < 0 || std::abs(n - previous[v]) < std::abs(bestNote - previous[v])) {
        best = int(k);
        bestNote = n;
      }
    }
    used[size_t(best)] = true;
    out.push_back(bestNote);
  }
  return out;
}

// The chord tones upwards from the root, then the root an octave higher. Index 3 is therefore that
// octave for a triad, but the fourth chord tone for a larger chord.
static std::vector<int> ArpTones(const SChord& c, int low) {
  std::vector<int> t;
  for (int i : c.intervals) t.push_back(Place(c.root, low) + i);
  t.push_back(Place(c.root, low) + 12);
  return t;
}

// A bass of 0 or more replaces the root, as in a slash chord; a negative one means the chord has
// none of its own.
static int BassRoot(const SChord& c) { return Place(c.bass >= 0 ? c.bass : c.root, BASS_LOW); }

// ---- styles -------------------------------------------------------------------------------

struct SStyleContext {
  const SSection& s;
  int meter;   // quarters per bar
  int volume;
};

typedef void (*StyleFn)(const SStyleContext& x, const SChord& c, std::vector<SPlay>& out);

// Plays notes from a list every step rows through the chord, picking them by pattern.
static void Cycle(const SChord& c, int step, const std::vector<int>& notes,
                  const std::vector<int>& pattern, int volume, std::vector<SPlay>& out) {
  // k starts at 0 for each chord, so the pattern begins afresh at every chord change. The modulo
  // on notes.size() keeps an index valid when the list is shorter than the pattern expects.
  for (int r = 0, k = 0; r < c.length; r += step, ++k) {
    out.push_back({c.start + r, notes[size_t(pattern[size_t(k) % pattern.size()]) % notes.size()], volume});
  }
}

// Over a 16-row chord, steps of 2 rows give eight notes, with indices 0 1 2 3 2 1 0 1.
static void ArpUp8(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) { Cycle(c, 2, ArpTones(c, ARP_LOW), {0, 1, 2, 3, 2, 1}, x.volume, o); }
static void Arp16(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) { Cycle(c, 1, ArpTones(c, ARP_LOW), {0, 1, 2, 3, 2, 1}, x.volume, o); }
static void Alberti(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) { Cycle(c, 2, ArpTones(c, ARP_LOW - 5), {0, 2, 1, 2}, x.volume, o); }
static void Broken(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) { Cycle(c, 4, ArpTones(c, ARP_LOW), {0, 1, 2, 1}, x.volume, o); }
static void Bells(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) { Cycle(c, 4, ArpTones(c, ARP_LOW + 12), {3, 2, 1, 2}, x.volume, o); }
static void Chip(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) {
  // The two offsets share one parameter byte, four bits each, hence the limit of 15: a major triad
  // gives 0x47. The single note carries the effect over the chord's whole length.
  const int a = std::min(15, c.intervals.size() > 1 ? c.intervals[1] : 4);
  const int b = std::min(15, c.intervals.size() > 2 ? c.intervals[2] : 7);
  o.push_back({c.start, Place(c.root, ARP_LOW), x.volume, EFx::Arpeggio, uint8_t(a << 4 | b), c.length});
}

static void BassRootStyle(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) { o.push_back({c.start, BassRoot(c), x.volume}); }
static void Pulse(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) { Cycle(c, 4, {BassRoot(c)}, {0}, x.volume, o); }
static void Drive(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) { Cycle(c, 2, {BassRoot(c)}, {0}, x.volume, o); }
static void Octave(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) { Cycle(c, 2, {BassRoot(c), BassRoot(c) + 12}, {0, 1}, x.volume, o); }
static void Fifth(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) { Cycle(c, 8, {BassRoot(c), BassRoot(c) + 7}, {0, 1}, x.volume, o); }
// The second note is the fifth placed below the root, so it can go under BASS_LOW.
static void March(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) { Cycle(c, 4, {BassRoot(c), BassRoot(c) - 5}, {0, 1}, x.volume, o); }
// One note a bar, so root and fifth alternate only in chords longer than a bar.
static void Waltz(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) { Cycle(c, x.meter * 4, {BassRoot(c), BassRoot(c) + 7}, {0, 1}, x.volume, o); }
static void Walk(const SStyleContext& x, const SChord& c, std::vector<SPlay>& o) {
  const int r = BassRoot(c);
  const int third = r + (c.intervals.size() > 1 ? c.intervals[1] : 4);
  const SChord* next = ChordAt(x.s, c.start + c.length);
  // Without a following chord in this section, or before a rest, the line aims back at its own
  // root.
  const int target = next && next->root >= 0 ? BassRoot(*next) : r;
  Cycle(c, 4, {r, third, r + 7, r + 9}, {0, 1, 2, 3}, x.volume, o);
  // The last note becomes a semitone neighbour of the target, below it when the line rises and
  // above it otherwise. C (36) to F (41) over 16 rows plays 36, 40, 43, 40. The length test
  // guarantees a second note, so the chord's own root is not overwritten.
  if (c.length >= 8) o.back().note = target + (target > r ? -1 : 1);  // lead into the next root
}

struct SStyle {
  const char* name;
  StyleFn fn;
};
static const SStyle kArpStyles[] = {{"arp8", ArpUp8}, {"arp16", Arp16}, {"alberti", Alberti},
                                    {"broken", Broken}, {"bells", Bells}, {"chip", Chip}};
static const SStyle kBassStyles[] = {{"root", BassRootStyle}, {"pulse", Pulse}, {"drive", Drive},
                                     {"oct", Octave}, {"fifth", Fifth}, {"march", March},
                                     {"waltz", Waltz}, {"walk", Walk}};

template <size_t N>
static StyleFn FindStyle(const std::string& name, const SStyle (&table)[N]) {
  // An unknown name, \"none\" included, gives null, which callers take as nothing to play.
  for (const SStyle& s : table) {
    if (name == s.name) return s.fn;
  }
  return nullptr;
}

// Harmony rows of each style: where in the bar the voices strike, and for how long.
struct SHarmStyle {
  const char* name;
  int stepRows;   // strike every stepRows from the chord start (0: once per chord)
  int offset;     // rows after each step
  int holdRows;   // rows before a note-off (0: until the next strike)
  int strum;      // rows between the voices' entries
};
// Within a chord, block strikes on rows 0, 4, 8 and releases on 3, 7, 11; stab strikes on 2, 6, 10
// and releases on 4, 8, 12. Strum brings the three voices in on rows 0, 1 and 2.
static const SHarmStyle kHarmStyles[] = {
    {"pad", 0, 0, 0, 0}, {"block", 4, 0, 3, 0}, {"stab", 4, 2, STAB_ROWS, 0}, {"strum", 0, 0, 0, 1}};

// ---- drums --------------------------------------------------------------------------------

// One groove: kick, snare and hat lanes over one bar of meter quarters (four rows each).
struct SGroove {
  const char* name;
  int meter;
  const char* lanes[3];
};
// A lane must hold four characters per quarter, since DrumPlays reads a whole bar without checking
// its length. X is full volume, x four fifths, o half and a dot silence. The same name may return
// under another meter.
static const SGroove kGrooves[] = {
    {"rock", 4, {"x.......x.x.....", "....x.......x...", "x.x.x.x.x.x.x.x."}},
    {"pop", 4, {"x.....x.x.......", "....x.......x...", "XoxoXoxoXoxoXoxo"}},
    {"half", 4, {"x.........x.....", "........x.......", "x...x...x...x..."}},
    {"march", 4, {"x.......x.......", "....x.o.....xox.", "x...x...x...x..."}},
    {"shuffle", 4, {"x.....x.x.......", "....x.......x...", "x..xx..xx..xx..x"}},
    {"soft", 4, {"x.......x.......", "................", "..x...x...x...x."}},
    {"disco", 4, {"x...x...x...x...", "....x.......x...", "..x...x...x...x."}},
    {"waltz", 3, {"x...........", "....x...x...", "x.x.x.x.x.x."}},
    {"six8", 3, {"x.....x.....", "......x.....", "x.x.x.x.x.x."}},
    {"soft", 3, {"x...........", "............", "....x...x..."}},
    {"pop", 3, {"x.......x...", "....x.......", "xoxoxoxoxoxo"}},
    {"march", 2, {"x.......", "....x.ox", "x.x.x.x."}},
    {"polka", 2, {"x...x...", "..x...x.", "XoXoXoXo"}},
    {"soft", 2, {"x.......", "........", "..x...x."}},
};
// Snare bars indexed by meter; the first two entries only hold the places of 0 and 1, as the
// grooves start at two quarters.
static const char* const kFills[] = {"", "", "....x.xx", "......x.xxxx", "........x.x.xxxx"};

static const SGroove* FindGroove(const std::string& name, int meter) {
  for (const SGroove& g : kGrooves) {
    if (name == g.name && meter == g.meter) return &g;
  }
  return nullptr;
}

// ---- tracks -------------------------------------------------------------------------------

// Writes plays into a track; a note-off falls on rows where a held note should stop.
static void Lay(const std::vector<SPlay>& plays, int instrument, Track& t) {
  for (const SPlay& p : plays) {
    // A release can fall on the row just after the section, as when a stab strikes two rows before
    // its end.
    if (p.row < 0 || p.row >= int(t.size())) continue;
    SCell& c = t[size_t(p.row)];
    // Later plays overwrite earlier ones on the same row, so the order of the list matters. A play
    // without a note leaves the note, instrument and volume there untouched.
    if (p.note != kNoNote) c.note = int16_t(p.note);
    if (p.note >= 0) {
      c.instrument = uint8_t(instrument);
      c.volume = int8_t(p.volume);
    }
    for (int k = 0; k < p.fxRows && p.row + k < int(t.size()); ++k) {
      SCell& e = t[size_t(p.row + k)];
      // A running effect stops at the next note already in the track. The play's own first row is
      // exempt, or its own note would end it at once.
      if (k > 0 && e.note != kNoNote) break;
      e.fx = p.fx;
      e.param = p.param;
    }
  }
}

// Melody-like voices: notes with slides, vibrato on long notes and note-offs at rests.
static std::vector<SPlay> VoicePlays(const std::vector<SNoteEvent>& events, int shift, int volume,
                                     int vibrato, int slide) {
  std::vector<SPlay> plays;
  bool sounding = false;
  for (const SNoteEvent& e : events) {
    if (e.pitch < 0) {
      // Only the first of several rests in a row needs a note-off.
      if (sounding) plays.push_back({e.start, kNoteOff, 0});
      sounding = false;
      continue;
    }
    SPlay p{e.start, e.pitch + shift, volume};
    // A slide needs a sounding note to start from, so the first note of a section and one after a
    // rest are struck plainly.
    if (e.slide && sounding && slide) {
      p.fx = EFx::TonePorta;
      p.param = uint8_t(slide);
    }
    plays.push_back(p);
    // This separate play has no note, so it leaves the note and any slide on its first row alone.
    // A 12-row note wavers on its last 8 rows, 4 to 11.
    if (vibrato && e.length >= VIBRATO_MIN_ROWS) {
      plays.push_back({e.start + VIBRATO_DELAY, kNoNote, 0, EFx::Vibrato, uint8_t(vibrato),
                       e.length - VIBRATO_DELAY});
    }
    sounding = true;
  }
  return plays;
}

// A harmony line under (or over) the melody: the nearest chord tone a third or more away.
static std::vector<SNoteEvent> Counter(const SSection& s, bool above) {
  // Works on unshifted pitches, like the chords; VoicePlays adds the section's shift afterwards.
  // For melody note 64 over C major it picks 60 below or 67 above.
  std::vector<SNoteEvent> out;
  for (const SNoteEvent& e : s.mel) {
    const SChord* c = ChordAt(s, e.start);
    if (e.pitch < 0 || !c || c->root < 0 || e.length < 2) {
      // Rests are copied so that the line stops with the melody. One-row notes and notes without a
      // chord add no event, so the previous counter note rings on.
      if (e.pitch < 0) out.push_back(e);
      continue;
    }
    int best = -1;
    for (int n = e.pitch - 12; n <= e.pitch + 12; ++n) {
      bool tone = false;
      for (int i : c->intervals) tone |= (c->root + i) % 12 == n % 12;
      if (!tone || (above ? n < e.pitch + 3 : n > e.pitch - 3)) continue;
      if (best < 0 || (above ? n < best : n > best)) best = n;
    }
    if (best >= 0) out.push_back({e.start, e.length, best, false});
  }
  return out;
}

static std::vector<SPlay> HarmonyPlays(const SStyleContext& x, const SHarmStyle& h, int voice,
                                       std::vector<int>& voicing) {
  std::vector<SPlay> plays;
  for (const SChord& c : x.s.chords) {
    if (c.root < 0) {
      plays.push_back({c.start, kNoteOff, 0});
      continue;
    }
    // Each chord is voiced from the one before it. A rest leaves voicing as it is, so the next
    // chord leads on from the last one heard.
    voicing = Voicing(c, voicing);
    const int note = voicing[size_t(voice)] + x.s.shift;
    if (h.stepRows == 0) {
      plays.push_back({c.start + voice * h.strum, note, x.volume});
      continue;
    }
    for (int r = h.offset; r < c.length; r += h.stepRows) {
      plays.push_back({c.start + r, note, x.volume});
      if (!h.holdRows) continue;
      // A short chord dies away before it is released.
      plays.push_back({c.start + r + 1, kNoNote, 0, EFx::VolSlide, STAB_FADE, h.holdRows - 1});
      plays.push_back({c.start + r + h.holdRows, kNoteOff, 0});
    }
  }
  return plays;
}

static std::vector<SPlay> DrumPlays(const SSection& s, int meter, int lane, int volume) {
  std::vector<SPlay> plays;
  const SGroove* g = FindGroove(s.drums, meter);
  if (!g) return plays;
  const int bar = meter * ROWS_PER_BEAT;
  // Rounded up, so a section that ends inside a bar gets the start of its groove; the row test
  // below cuts the rest.
  const int bars = (s.length + bar - 1) / bar;
  for (int b = 0; b < bars; ++b) {
    const bool fill = s.fill && b == bars - 1 && lane != 2;
    // In the last bar of a section with a fill, only the snare lane changes its pattern.
    const char* pattern = fill && lane == 1 ? kFills[meter] : g->lanes[lane];
    for (int r = 0; r < bar && b * bar + r < s.length; ++r) {
      const char ch = pattern[r];
      if (ch == '.') continue;
      // At volume 40 the three accents give 40, 32 and 20.
      const int v = ch == 'X' ? volume : ch == 'x' ? volume * 4 / 5 : volume / 2;
      // 60 is the root MakeInstrument gives drum samples, so they play at their recorded pitch.
      plays.push_back({b * bar + r, 60, v});
    }
  }
  return plays;
}

// ---- instruments --------------------------------------------------------------------------

struct SInstrumentSet {
  std::map<std::string, int> index;  // catalogue name -> 1-based instrument
};

// Adds a catalogue instrument once; its sample's default volume is that of its first role.
static bool AddInstrument(const std::string& name, const CSoundFont* font, int volume, int pan,
                          SModule& m, SInstrumentSet& set) {
  // Roles that share an instrument name share one entry, so a later role's volume and pan are
  // ignored here.
  if (set.index.count(name)) return true;
  SSample sample;
  SInstrument ins;
  if (!MakeInstrument(name, font, sample, ins)) return false;
  sample.volume = volume;
  ins.sample = int(m.samples.size());
  ins.pan = pan;
  m.samples.push_back(sample);
  m.instruments.push_back(ins);
  // Taken after the push, which makes the number 1-based, while ins.sample above is a 0-based
  // index.
  set.index[name] = int(m.instruments.size());
  return true;
}

// ---- channel plans ------------------------------------------------------------------------

// The roles each channel plays, the first with a note on a row winning it.
struct SChannelPlan {
  const char* format;
  std::vector<std::vector<int>> channels;
};
// In a mod the four drum roles share one channel: a kick hides a hat on the same row. The second
// melody, counter-melody and harmony voices have no channel there.
static const SChannelPlan kPlans[] = {
    {"mod", {{ROLE_MEL}, {ROLE_ARP}, {ROLE_BASS}, {ROLE_KICK, ROLE_SNARE, ROLE_PERC, ROLE_HAT}}},
    {"xm", {{ROLE_MEL}, {ROLE_MEL2}, {ROLE_CM}, {ROLE_H1}, {ROLE_H2}, {ROLE_H3}, {ROLE_ARP},
            {ROLE_BASS}, {ROLE_KICK}, {ROLE_SNARE}, {ROLE_HAT}, {ROLE_PERC}}},
    {"it", {{ROLE_MEL}, {ROLE_MEL2}, {ROLE_CM}, {ROLE_H1}, {ROLE_H2}, {ROLE_H3}, {ROLE_ARP},
            {ROLE_BASS}, {ROLE_KICK}, {ROLE_SNARE}, {ROLE_HAT}, {ROLE_PERC}}},
};
// Indexed by role, so the values must follow the order of the role constants.
static const int kRolePan[ROLE_COUNT] = {128, 160, 96, 70, 128, 186, 170, 128, 128, 140, 176, 90};

static const SChannelPlan* FindPlan(const std::string& format) {
  for (const SChannelPlan& p : kPlans) {
    if (format == p.format) return &p;
  }
  return nullptr;
}

int FormatChannels(const std::string& format) {
  const SChannelPlan* p = FindPlan(format);
  return p ? int(p->channels.size()) : 0;
}

// Whether a role sounds in a section at all.
static bool RoleActive(const SSection& s, int role, const SChannelPlan& plan) {
  // Decides both which instruments are made and which roles are rendered, so the two agree.
  switch (role) {
    case ROLE_MEL: return !s.mel.empty();
    case ROLE_MEL2: return !s.mel.empty() && s.doubleAt != 0;
    case ROLE_CM: return s.cmMode != "none";
    case ROLE_H1: case ROLE_H2: case ROLE_H3: return s.harm != "none" && plan.channels.size() > 4;
    // With four channels there is no room for harmony voices, so a section with harmony but no
    // arpeggio sounds its chords on the arpeggio channel, in the chip style that SectionTracks
    // selects.
    case ROLE_ARP: return s.arp != "none" || (plan.channels.size() == 4 && s.harm != "none");
    case ROLE_BASS: return s.bass != "none";
    case ROLE_PERC: return s.crash;
    default: return s.drums != "none";
  }
}

// All roles of one section as tracks.
static std::vector<Track> SectionTracks(const STune& tune, const SSection& s,
                                        const SChannelPlan& plan, SInstrumentSet& set,
                                        std::vector<int>& voicing) {
  std::vector<Track> tracks(ROLE_COUNT, Track(size_t(s.length)));
  // The index operator enters 0 for a name it lacks, and AddInstrument would then take that name
  // as present. All instruments must therefore be added before the first section is rendered.
  auto inst = [&](int role) { return set.index[s.use[role]]; };
  auto ctx = [&](int role) { return SStyleContext{s, tune.meter, s.volume[role]}; };
  if (RoleActive(s, ROLE_MEL, plan))
    Lay(VoicePlays(s.mel, s.shift, s.volume[ROLE_MEL], s.vibrato, s.slide), inst(ROLE_MEL), tracks[ROLE_MEL]);
  if (RoleActive(s, ROLE_MEL2, plan))
    Lay(VoicePlays(s.mel, s.shift + s.doubleAt, s.volume[ROLE_MEL2], 0, 0), inst(ROLE_MEL2), tracks[ROLE_MEL2]);
  if (RoleActive(s, ROLE_CM, plan)) {
    const std::vector<SNoteEvent> cm = s.cmMode == "notes" ? s.cm : Counter(s, s.cmMode == "above");
    Lay(VoicePlays(cm, s.shift, s.volume[ROLE_CM], 0, 0), inst(ROLE_CM), tracks[ROLE_CM]);
  }
  for (const SHarmStyle& h : kHarmStyles) {
    if (s.harm != h.name || !RoleActive(s, ROLE_H1, plan)) continue;
    for (int v = 0; v < 3; ++v) {
      // Each voice runs through the same chain of voicings and picks its own note, so all three
      // must start from the same copy. The end state is stored only after the last, for the next
      // section to continue from.
      std::vector<int> start = voicing;
      Lay(HarmonyPlays(ctx(ROLE_H1 + v), h, v, start), inst(ROLE_H1 + v), tracks[size_t(ROLE_H1 + v)]);
      if (v == 2) voicing = start;
    }
  }
  const std::string arp = s.arp == "none" && plan.channels.size() == 4 ? "chip" : s.arp;
  const StyleFn arpFn = FindStyle(arp, kArpStyles);
  const StyleFn bassFn = FindStyle(s.bass, kBassStyles);
  std::vector<SPlay> arpPlays, bassPlays;
  for (const SChord& c : s.chords) {
    if (c.root < 0) {
      arpPlays.push_back({c.start, kNoteOff, 0});
      bassPlays.push_back({c.start, kNoteOff, 0});
      continue;
    }
    if (arpFn && RoleActive(s, ROLE_ARP, plan)) arpFn(ctx(ROLE_ARP), c, arpPlays);
    if (bassFn) bassFn(ctx(ROLE_BASS), c, bassPlays);
  }
  // The styles work in unshifted pitch; the shift goes on here, and the sign test keeps it off the
  // note-offs.
  for (SPlay& p : arpPlays) p.note += p.note >= 0 ? s.shift : 0;
  for (SPlay& p : bassPlays) p.note += p.note >= 0 ? s.shift : 0;
  Lay(arpPlays, inst(ROLE_ARP), tracks[ROLE_ARP]);
  Lay(bassPlays, inst(ROLE_BASS), tracks[ROLE_BASS]);
  for (int lane = 0; lane < 3; ++lane)
    Lay(DrumPlays(s, tune.meter, lane, s.volume[ROLE_KICK + lane]), inst(ROLE_KICK + lane), tracks[size_t(ROLE_KICK + lane)]);
  if (s.crash) Lay({{0, 60, s.volume[ROLE_PERC]}}, inst(ROLE_PERC), tracks[ROLE_PERC]);
  return tracks;
}

// ---- patterns -----------------------------------------------------------------------------

// Cuts rows [from, to) of the channel streams into patterns at the given cut points.
static void Cut(const std::vector<std::vector<SCell>>& streams, const std::vector<int>& cuts,
                SModule& m, std::vector<SPattern>& out) {
  // Cells are stored row by row, all channels of a row together; AddLoopJump relies on this
  // layout.
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    SPattern p;
    p.rows = cuts[k + 1] - cuts[k];
    for (int r = cuts[k]; r < cuts[k + 1]; ++r) {
      for (int ch = 0; ch < m.channels; ++ch) p.cells.push_back(streams[size_t(ch)][size_t(r)]);
    }
    out.push_back(p);
  }
}

static bool SamePattern(const SPattern& a, const SPattern& b) {
  if (a.rows != b.rows) return false;
  // Patterns of one module have the same number of channels, so equal rows mean equally many
  // cells.
  for (size_t i = 0; i < a.cells.size(); ++i) {
    const SCell &x = a.cells[i], &y = b.cells[i];
    if (x.note != y.note || x.instrument != y.instrument || x.volume != y.volume || x.fx != y.fx ||
        x.param != y.param)
      return false;
  }
  return true;
}

// The jump back to the loop start goes into a free effect column of the last row.
static void AddLoopJump(SPattern& p, int channels, int order) {
  // Searches from the last channel down. If every effect column is taken, the last channel's
  // effect gives way, since without the jump the tune would not loop.
  SCell* row = &p.cells[size_t(p.rows - 1) * size_t(channels)];
  int use = channels - 1;
  for (int ch = channels - 1; ch >= 0; --ch) {
    if (row[ch].fx == EFx::None) {
      use = ch;
      break;
    }
  }
  row[use].fx = EFx::PosJump;
  row[use].param = uint8_t(order);
}

// Levels the module: every note volume and default volume times gain, at most 64.
static void ApplyGain(double gain, SModule& m) {
  // With a gain of 1.5, 32 becomes 48 and 50 stops at 64.
  auto scale = [gain](int v) { return int(std::min(64L, std::lround(v * gain))); };
  for (SPattern& p : m.patterns) {
    for (SCell& c : p.cells) {
      // A note that was audible keeps at least volume 1; 0 and negative values stay as they are.
      if (c.volume > 0) c.volume = int8_t(std::max(1, scale(c.volume)));
    }
  }
  for (SSample& s : m.samples) s.volume = scale(s.volume);
}

// Fails for an unknown format, leaving m untouched, or for an instrument that cannot be made,
// leaving m partly filled. The song must hold at least one row, as the loop jump needs a last
// pattern.
bool ComposeTune(const STune& tune, const CSoundFont* font, double gain, SModule& m,
                 std::string& error) {
  const SChannelPlan* plan = FindPlan(tune.format);
  if (!plan) {
    error = "unknown format " + tune.format;
    return false;
  }
  m = SModule();
  m.title = tune.title;
  m.channels = int(plan->channels.size());
  m.speed = tune.speed;
  m.tempo = tune.tempo;
  // An instrument that several roles play sits at the mean of their places (XM pans by
  // instrument, not by channel).
  std::map<std::string, std::pair<int, int>> pans;  // name -> sum of pans, count
  // Walks the song, not the list of sections, so a section played twice counts twice. Roles at 96
  // and 160 once each give 128.
  for (int idx : tune.song) {
    const SSection& s = tune.sections[size_t(idx)];
    for (int role = 0; role < ROLE_COUNT; ++role) {
      if (!RoleActive(s, role, *plan)) continue;
      pans[s.use[role]].first += kRolePan[role];
      pans[s.use[role]].second += 1;
    }
  }
  SInstrumentSet set;
  for (int idx : tune.song) {
    const SSection& s = tune.sections[size_t(idx)];
    for (int role = 0; role < ROLE_COUNT; ++role) {
      const std::pair<int, int>& pan = pans[s.use[role]];
      if (RoleActive(s, role, *plan) &&
          !AddInstrument(s.use[role], font, s.volume[role], pan.first / std::max(1, pan.second), m, set)) {
        error = "no instrument " + s.use[role];
        return false;
      }
    }
  }
  for (const std::vector<int>& roles : plan->channels) m.channelPan.push_back(kRolePan[roles[0]]);

  // Every section's roles onto the channels, one stream per channel.
  std::vector<std::vector<SCell>> streams(size_t(m.channels));
  std::vector<int> cuts = {0};
  int loopRow = 0;
  std::vector<int> voicing = {VOICING_LOW + 5, VOICING_LOW + 9, VOICING_LOW + 12};
  const int bar = tune.meter * ROWS_PER_BEAT;
  // By default the most whole bars that fit: 64 rows for 16-row bars, 60 for 12-row ones. A bar
  // must not exceed MAX_PATTERN_ROWS, or chunk would be 0 and the cutting loops would not advance.
  const int chunk = tune.pattern ? tune.pattern : (MAX_PATTERN_ROWS / bar) * bar;
  int rows = 0;
  for (size_t k = 0; k < tune.song.size(); ++k) {
    const SSection& s = tune.sections[size_t(tune.song[k])];
    if (int(k) == tune.loopAt) {
      loopRow = rows;
      if (cuts.back() != rows) cuts.push_back(rows);
    }
    const std::vector<Track> tracks = SectionTracks(tune, s, *plan, set, voicing);
    for (int ch = 0; ch < m.channels; ++ch) {
      for (int r = 0; r < s.length; ++r) {
        SCell cell;
        for (int role : plan->channels[size_t(ch)]) {
          const SCell& c = tracks[size_t(role)][size_t(r)];
          // A note or note-off takes the row and ends the search. An effect alone is kept only
          // until a later role brings a note or an effect of its own.
          if (c.note != kNoNote || (cell.note == kNoNote && c.fx != EFx::None)) {
            cell = c;
            if (c.note != kNoNote) break;
          }
        }
        streams[size_t(ch)].push_back(cell);
      }
    }
    rows += s.length;
    if (!tune.pattern) {
      // Each section starts on a cut, so an 80-row section with chunk 64 gives patterns of 64 and
      // 16 rows.
      for (int r = cuts.back() + chunk; r < rows; r += chunk) cuts.push_back(r);
      cuts.push_back(rows);
    }
  }
  if (tune.pattern) {
    std::vector<int> fixed = {0};
    // The parts before and after the loop start are cut separately, because a jump can only land
    // on the start of a pattern. With chunk 64, loop row 96 and 224 rows, the cuts are 0, 64, 96,
    // 160 and 224.
    for (int part = 0; part < 2; ++part) {
      const int from = part ? loopRow : 0, to = part ? rows : loopRow;
      for (int r = from + chunk; r < to; r += chunk) fixed.push_back(r);
      if (to > fixed.back()) fixed.push_back(to);
    }
    cuts = fixed;
  }
  std::vector<SPattern> pieces;
  Cut(streams, cuts, m, pieces);
  int loopOrder = 0;
  for (size_t k = 0; k < cuts.size(); ++k) {
    if (cuts[k] == loopRow) loopOrder = int(k);
  }
  // Must come before equal patterns are merged. Otherwise the last pattern could be shared with an
  // earlier place in the song, and the jump would fire there too.
  AddLoopJump(pieces.back(), m.channels, loopOrder);
  for (const SPattern& p : pieces) {
    int found = -1;
    for (size_t q = 0; q < m.patterns.size() && found < 0; ++q) {
      if (SamePattern(m.patterns[q], p)) found = int(q);
    }
    if (found < 0) {
      found = int(m.patterns.size());
      m.patterns.push_back(p);
    }
    // One order per piece, repeats included, so an index into cuts is also a position in the order
    // list.
    m.orders.push_back(found);
  }
  m.restart = loopOrder;
  ApplyGain(gain, m);
  return true;
}

// The tune must be the one the module was composed from, since its format chose the channel
// layout.
bool WriteTuneModule(const STune& tune, const SModule& module, std::vector<uint8_t>& out,
                     std::string& error) {
  typedef bool (*Writer)(const SModule&, std::vector<uint8_t>&, std::string&);
  static const struct {
    const char* format;
    Writer write;
  } kWriters[] = {{"mod", WriteMod}, {"xm", WriteXm}, {"it", WriteIt}};
  for (const auto& w : kWriters) {
    if (tune.format == w.format) return w.write(module, out, error);
  }
  error = "unknown format " + tune.format;
  return false;
}
