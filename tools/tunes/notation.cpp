// notation: the line parser of tune sources: directives as a table, note and chord tokens, phrase
// expansion and section inheritance. Needs notation.h and instruments.h (for instrument names).

#include "tunes/notation.h"

#include <cctype>
#include <sstream>

#include "tunes/instruments.h"

// Turns the text of a tune into an STune, one directive per line. ParseTune splits a line with
// Words, which also expands phrases, finds the first word in kDirectives and hands the rest to
// that handler. The handlers share an SParser, where Target leads settings to the current section
// or, before the first one, to the defaults. Names are looked up as lines are read, so phrases,
// base sections and the song's sections must be defined above their use. Handlers report errors as
// text and ParseTune adds the line number; CheckLengths runs once at the end.
static const char* const kRoleNames[ROLE_COUNT] = {"mel",  "mel2", "cm",   "h1",    "h2",  "h3",
                                                   "arp",  "bass", "kick", "snare", "hat", "perc"};
// Entries follow the role order of kRoleNames, since one role number indexes all three tables.
static const char* const kDefaultUse[ROLE_COUNT] = {"flute", "bell",  "strings", "strings",
                                                    "strings", "strings", "celesta", "fbass",
                                                    "kick",  "snare", "hat",   "crash"};
static const int kDefaultVolume[ROLE_COUNT] = {56, 30, 36, 22, 22, 22, 30, 52, 56, 44, 26, 34};

static const char* const kHarmStyles[] = {"none", "pad", "block", "stab", "strum"};
static const char* const kArpStyles[] = {"none", "arp8", "arp16", "alberti", "chip", "bells", "broken"};
static const char* const kBassStyles[] = {"none", "root", "pulse", "oct", "fifth", "walk", "waltz", "drive", "march"};

// A chord suffix with its tones in semitones above the root; the 14 of add9 is the ninth, an
// octave above 2.
struct SQuality {
  const char* suffix;
  std::vector<int> intervals;
};
// Longest suffixes first so that "maj7" is not read as "m".
static const SQuality kQualities[] = {
    {"maj7", {0, 4, 7, 11}}, {"dim7", {0, 3, 6, 9}}, {"add9", {0, 4, 7, 14}}, {"sus2", {0, 2, 7}},
    {"sus4", {0, 5, 7}},     {"aug", {0, 4, 8}},     {"dim", {0, 3, 6}},      {"m7", {0, 3, 7, 10}},
    {"m6", {0, 3, 7, 9}},    {"7", {0, 4, 7, 10}},   {"6", {0, 4, 7, 9}},     {"m", {0, 3, 7}},
    {"", {0, 4, 7}},
};

// Semitones above C, indexed by the letter's distance from a, so c, the third entry, is 0.
static const int kPitchClass[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g

const char* RoleName(int role) { return role >= 0 && role < ROLE_COUNT ? kRoleNames[role] : "?"; }

template <size_t N>
static bool OneOf(const std::string& s, const char* const (&list)[N]) {
  for (const char* x : list) {
    if (s == x) return true;
  }
  return false;
}

static int RoleIndex(const std::string& name) {
  for (int r = 0; r < ROLE_COUNT; ++r) {
    if (name == kRoleNames[r]) return r;
  }
  return -1;
}

// Reads a length: w h q e s with an optional dot, or :N rows. Returns rows or -1.
static int ParseLength(const std::string& s, size_t& i) {
  // The result has three cases: positive rows, 0 for no length, which leaves i alone, and -1 for a
  // bad one. On success i moves past what was read, so callers find leftover characters by
  // comparing it with the size.
  if (i < s.size() && s[i] == ':') {
    size_t used = 0;
    int rows = -1;
    try {
      rows = std::stoi(s.substr(i + 1), &used);
    } catch (...) {
      return -1;
    }
    i += 1 + used;
    return rows > 0 ? rows : -1;
  }
  static const char kLetters[] = "whqes";
  static const int kRows[] = {16, 8, 4, 2, 1};
  for (int k = 0; k < 5; ++k) {
    if (i < s.size() && s[i] == kLetters[k]) {
      int rows = kRows[k];
      ++i;
      if (i < s.size() && s[i] == '.') {
        // A sixteenth is one row and has no half to add; a dotted quarter is 4 + 2 = 6 rows.
        if (rows == 1) return -1;
        rows += rows / 2;
        ++i;
      }
      return rows;
    }
  }
  return 0;  // no length given
}

// Voice tokens into note events; keeps the previous pitch and length across tokens.
class CVoiceReader {
 public:
  // Bar lines are skipped without checking that the bar is full. Pitch and length start at 60 and
  // 4 in a new reader, so a voice line does not depend on the lines before it.
  bool Read(const std::vector<std::string>& tokens, std::vector<SNoteEvent>& out, int& rows,
            std::string& error) {
    rows = 0;
    for (const std::string& t : tokens) {
      if (t == "|") continue;
      if (!Token(t, out, rows)) {
        error = "cannot read the note \"" + t + "\"";
        return false;
      }
    }
    return true;
  }

 private:
  bool Token(const std::string& t, std::vector<SNoteEvent>& out, int& rows) {
    size_t i = 0;
    bool slide = false;
    if (t[i] == '~') {
      slide = true;
      ++i;
    }
    if (i >= t.size()) return false;
    const char c = char(std::tolower(t[i]));
    int pitch = -2;  // -2: hold
    if (c == 'r') {
      // A rest is an event as well, so that events follow each other without gaps; it leaves
      // previous_ as it was.
      pitch = -1;
      ++i;
    } else if (c == '-') {
      ++i;
    } else if (c >= 'a' && c <= 'g') {
      if (!Pitch(t, i, pitch)) return false;
    } else {
      return false;
    }
    const int length = ParseLength(t, i);
    if (length < 0 || i != t.size()) return false;
    if (length > 0) length_ = length;
    // A hold lengthens the last event, so one must exist; after a rest it prolongs the rest.
    // Without its own length it uses the last one given: "c5h -" is one note of 8 + 8 = 16 rows.
    if (pitch == -2) {
      if (out.empty()) return false;
      out.back().length += length_;
    } else {
      SNoteEvent e;
      e.start = rows;
      e.length = length_;
      e.pitch = pitch;
      e.slide = slide;
      out.push_back(e);
    }
    rows += length_;
    return true;
  }

  // Reads the letter, accidentals, an optional octave digit and octave marks. A b right after the
  // letter is taken as a flat, so "bb" is B flat.
  bool Pitch(const std::string& t, size_t& i, int& pitch) {
    int pc = kPitchClass[std::tolower(t[i]) - 'a'];
    ++i;
    while (i < t.size() && (t[i] == '#' || t[i] == 'b')) pc += t[i++] == '#' ? 1 : -1;
    if (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) {
      // Octave 4 starts at middle C: c4 is (4 + 1) * 12 + 0 = 60, and cb4 is 59.
      pitch = (t[i] - '0' + 1) * 12 + pc;
      ++i;
    } else {
      // Without an octave digit the nearest pitch of that class is taken. After 60, g first lands
      // on 67, which is 7 up, and drops to 55, while f stays at 65; a distance of 6 goes up.
      // Adding 12 before the second remainder keeps it from being negative.
      pitch = previous_ + ((pc - previous_) % 12 + 12) % 12;  // at or above the previous
      if (pitch - previous_ > 6) pitch -= 12;
    }
    while (i < t.size() && (t[i] == '\'' || t[i] == ',')) pitch += t[i++] == '\'' ? 12 : -12;
    if (pitch < 0 || pitch > 127) return false;
    // Stored after the octave marks, so the next relative note is measured from the shifted pitch.
    previous_ = pitch;
    return true;
  }

  int previous_ = 60;
  int length_ = 4;
};

// Splits a name into root, accidentals, quality and an optional bass after the slash: Am7/G has
// root 9, intervals 0, 3, 7, 10 and bass 7. The root must be a capital letter. On failure chord
// may already be partly filled.
static bool ParseChordName(const std::string& name, SChord& chord) {
  if (name.empty() || name[0] < 'A' || name[0] > 'G') return false;
  size_t i = 1;
  int pc = kPitchClass[name[0] - 'A'];
  while (i < name.size() && (name[i] == '#' || name[i] == 'b')) pc += name[i++] == '#' ? 1 : -1;
  std::string rest = name.substr(i), bass;
  const size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    bass = rest.substr(slash + 1);
    rest = rest.substr(0, slash);
  }
  bool found = false;
  // The whole rest must equal a suffix, so "m7" cannot match "m", and the empty suffix matches
  // just a bare major chord.
  for (const SQuality& q : kQualities) {
    if (rest == q.suffix) {
      chord.intervals = q.intervals;
      found = true;
      break;
    }
  }
  if (!found) return false;
  // Wraps a flattened C: Cb gives -1, which becomes 11.
  chord.root = (pc + 12) % 12;
  if (!bass.empty()) {
    SChord b;
    // The bass is parsed as a chord of which just the root is used; a bass such as Gm is refused
    // because its middle interval is 3.
    if (!ParseChordName(bass, b) || b.intervals.size() != 3 || b.intervals[1] != 4) return false;
    chord.bass = b.root;
  }
  return true;
}

// Chord bars into chord events; each bar holds meter beats.
static bool ReadChords(const std::vector<std::string>& tokens, int meter, std::vector<SChord>& out,
                       int& rows, std::string& error) {
  rows = 0;
  std::vector<std::string> bar;
  SChord previous;
  // A bar is collected first and placed here, because a chord without a length can be measured
  // only when the whole bar is known. An empty bar adds nothing, so the line may begin or end with
  // a bar line.
  auto flush = [&]() -> bool {
    if (bar.empty()) return true;
    const int barRows = meter * ROWS_PER_BEAT;
    std::vector<SChord> chords;
    std::vector<int> lengths;
    int given = 0, open = 0;
    for (const std::string& t : bar) {
      const size_t colon = t.find(':');
      SChord c;
      const std::string name = t.substr(0, colon);
      if (name == "%") {
        // previous outlives the bar, so a % that opens a bar repeats the last chord of the bar
        // before.
        c = previous;
      } else if (name == "N") {
        c = SChord();
      } else if (!ParseChordName(name, c)) {
        error = "cannot read the chord \"" + t + "\"";
        return false;
      }
      int length = 0;
      if (colon != std::string::npos) {
        // The first try includes the colon and reads C:8 as 8 rows. For C:h it fails, and the
        // second try starts at the letter behind the colon.
        size_t at = colon;
        length = ParseLength(t, at);
        if (length <= 0 || at != t.size()) {
          // a letter length after the colon: C:h
          at = colon + 1;
          length = ParseLength(t, at);
          if (length <= 0 || at != t.size()) {
            error = "cannot read the chord length \"" + t + "\"";
            return false;
          }
        }
      }
      given += length;
      open += length == 0;
      chords.push_back(c);
      lengths.push_back(length);
      previous = c;
    }
    const int left = barRows - given;
    // Every chord without a length needs at least one of the rows that the given lengths leave
    // over.
    if (open > 0 && left < open) {
      error = "a bar of chords does not add up: \"" + bar[0] + "...\"";
      return false;
    }
    int shared = 0;
    for (size_t k = 0; k < chords.size(); ++k) {
      int length = lengths[k];
      if (length == 0) {
        ++shared;
        // The division rounds down, so the last open chord takes the remainder: 16 rows over three
        // chords become 5, 5 and 6.
        length = shared == open ? left - (open - 1) * (left / open) : left / open;
      }
      chords[k].start = rows;
      chords[k].length = length;
      rows += length;
      out.push_back(chords[k]);
    }
    bar.clear();
    return true;
  };
  for (const std::string& t : tokens) {
    if (t == "|") {
      if (!flush()) return false;
    } else {
      bar.push_back(t);
    }
  }
  return flush();
}

// Parses the ROLE=VALUE pairs of use and vol.
static bool ReadAssignments(const std::vector<std::string>& args, bool instruments, SSection& s,
                            std::string& error) {
  for (const std::string& a : args) {
    const size_t eq = a.find('=');
    const int role = eq == std::string::npos ? -1 : RoleIndex(a.substr(0, eq));
    if (role < 0) {
      error = "no role in \"" + a + "\"";
      return false;
    }
    const std::string value = a.substr(eq + 1);
    if (instruments) {
      if (!IsInstrument(value)) {
        error = "no instrument \"" + value + "\"";
        return false;
      }
      s.use[role] = value;
    } else {
      try {
        s.volume[role] = std::stoi(value);
      } catch (...) {
        error = "no volume in \"" + a + "\"";
        return false;
      }
      if (s.volume[role] < 0 || s.volume[role] > 64) {
        error = "volume out of range in \"" + a + "\"";
        return false;
      }
    }
  }
  return true;
}

// Text that is no number gives -9999, which lies outside every range the callers accept, so their
// range check reports it too.
static int Number(const std::string& s, bool hex = false) {
  try {
    return std::stoi(s, nullptr, hex ? 16 : 10);
  } catch (...) {
    return -9999;
  }
}

// The parser's state: the tune, its defaults, its phrases and the section being read.
struct SParser {
  STune& tune;
  // Once a section is open Target no longer leads here, so defaults have to stand above the first
  // section.
  SSection defaults;
  std::map<std::string, std::vector<std::string>> phrases;
  // Points into tune.sections, so it must be set again after each push_back, as DoSection does. It
  // is null until the first section.
  SSection* current = nullptr;
  int melRows = -1, cmRows = -1;
};

typedef bool (*DirectiveHandler)(SParser& p, const std::vector<std::string>& args, std::string& error);

static SSection& Target(SParser& p) { return p.current ? *p.current : p.defaults; }

static bool NeedSection(SParser& p, std::string& error) {
  if (!p.current) error = "outside a section";
  return p.current != nullptr;
}

static bool DoTitle(SParser& p, const std::vector<std::string>& a, std::string&) {
  p.tune.title.clear();
  for (const std::string& w : a) p.tune.title += (p.tune.title.empty() ? "" : " ") + w;
  return true;
}
static bool DoFormat(SParser& p, const std::vector<std::string>& a, std::string& error) {
  if (a.size() != 1 || (a[0] != "mod" && a[0] != "xm" && a[0] != "it")) {
    error = "format is mod, xm or it";
    return false;
  }
  p.tune.format = a[0];
  return true;
}
// A wrong number of words also becomes -9999 and fails the same range check. On failure into keeps
// its old value.
static bool DoNumber(int& into, int lo, int hi, const std::vector<std::string>& a, std::string& error) {
  const int v = a.size() == 1 ? Number(a[0]) : -9999;
  if (v < lo || v > hi) {
    error = "a number from " + std::to_string(lo) + " to " + std::to_string(hi) + " is needed";
    return false;
  }
  into = v;
  return true;
}
static bool DoSpeed(SParser& p, const std::vector<std::string>& a, std::string& e) { return DoNumber(p.tune.speed, 1, 31, a, e); }
static bool DoTempo(SParser& p, const std::vector<std::string>& a, std::string& e) { return DoNumber(p.tune.tempo, 32, 255, a, e); }
static bool DoMeter(SParser& p, const std::vector<std::string>& a, std::string& e) { return DoNumber(p.tune.meter, 2, 4, a, e); }
static bool DoPattern(SParser& p, const std::vector<std::string>& a, std::string& e) { return DoNumber(p.tune.pattern, 16, 64, a, e); }
static bool DoShift(SParser& p, const std::vector<std::string>& a, std::string& e) { return DoNumber(Target(p).shift, -24, 24, a, e); }
static bool DoDouble(SParser& p, const std::vector<std::string>& a, std::string& e) { return DoNumber(Target(p).doubleAt, -24, 24, a, e); }
// The word is read in base 16, so "46" stores 0x46, which is 70.
static bool DoHex(int& into, const std::vector<std::string>& a, std::string& error) {
  const int v = a.size() == 1 ? Number(a[0], true) : -1;
  if (v < 0 || v > 255) {
    error = "a hexadecimal parameter 00..FF is needed";
    return false;
  }
  into = v;
  return true;
}
static bool DoVib(SParser& p, const std::vector<std::string>& a, std::string& e) { return DoHex(Target(p).vibrato, a, e); }
static bool DoSlide(SParser& p, const std::vector<std::string>& a, std::string& e) { return DoHex(Target(p).slide, a, e); }
static bool DoUse(SParser& p, const std::vector<std::string>& a, std::string& e) { return ReadAssignments(a, true, Target(p), e); }
static bool DoVol(SParser& p, const std::vector<std::string>& a, std::string& e) { return ReadAssignments(a, false, Target(p), e); }

static bool DoPhrase(SParser& p, const std::vector<std::string>& a, std::string& error) {
  if (a.empty()) {
    error = "a phrase needs a name";
    return false;
  }
  // Words has already expanded any $ names in these words, so a phrase can be built from earlier
  // ones and does not change when one of them is redefined. A repeated name replaces the phrase.
  p.phrases[a[0]] = std::vector<std::string>(a.begin() + 1, a.end());
  return true;
}

static bool DoSection(SParser& p, const std::vector<std::string>& a, std::string& error) {
  if (a.size() != 1 && !(a.size() == 3 && a[1] == ":")) {
    error = "section NAME [: BASE]";
    return false;
  }
  // With a base, the defaults give way to a full copy of that section, its notes and chords
  // included. The new section is not in the list yet while the base is sought, and among repeated
  // names the latest wins.
  SSection s = p.defaults;
  if (a.size() == 3) {
    bool found = false;
    for (const SSection& b : p.tune.sections) {
      if (b.name == a[2]) {
        s = b;
        found = true;
      }
    }
    if (!found) {
      error = "no section \"" + a[2] + "\" to copy";
      return false;
    }
  }
  s.name = a[0];
  p.tune.sections.push_back(s);
  p.current = &p.tune.sections.back();
  return true;
}

static bool DoMel(SParser& p, const std::vector<std::string>& a, std::string& error) {
  if (!NeedSection(p, error)) return false;
  CVoiceReader reader;
  // Drops a melody copied from a base section, so that this line replaces it and does not extend
  // it.
  p.current->mel.clear();
  int rows = 0;
  if (!reader.Read(a, p.current->mel, rows, error)) return false;
  return rows > 0 || (error = "an empty melody", false);
}

static bool DoCm(SParser& p, const std::vector<std::string>& a, std::string& error) {
  if (!NeedSection(p, error)) return false;
  p.current->cm.clear();
  // These words set just the mode and leave cm without notes; anything else is read as a written
  // voice.
  if (a.size() == 1 && (a[0] == "auto" || a[0] == "above" || a[0] == "none")) {
    p.current->cmMode = a[0];
    return true;
  }
  CVoiceReader reader;
  int rows = 0;
  p.current->cmMode = "notes";
  return reader.Read(a, p.current->cm, rows, error);
}

static bool DoChords(SParser& p, const std::vector<std::string>& a, std::string& error) {
  if (!NeedSection(p, error)) return false;
  p.current->chords.clear();
  int rows = 0;
  // The bar length comes from the meter as it is now, so a meter line must stand above the chords
  // it is meant for. The rows counted become the section's length, against which CheckLengths
  // measures the voices.
  if (!ReadChords(a, p.tune.meter, p.current->chords, rows, error)) return false;
  p.current->length = rows;
  return true;
}

static bool DoStyle(std::string& into, const std::string& value, bool ok, std::string& error) {
  if (!ok) {
    error = "no style \"" + value + "\"";
    return false;
  }
  into = value;
  return true;
}
static bool DoHarm(SParser& p, const std::vector<std::string>& a, std::string& e) {
  return DoStyle(Target(p).harm, a.empty() ? "" : a[0], a.size() == 1 && OneOf(a[0], kHarmStyles), e);
}
static bool DoArp(SParser& p, const std::vector<std::string>& a, std::string& e) {
  return DoStyle(Target(p).arp, a.empty() ? "" : a[0], a.size() == 1 && OneOf(a[0], kArpStyles), e);
}
static bool DoBass(SParser& p, const std::vector<std::string>& a, std::string& e) {
  return DoStyle(Target(p).bass, a.empty() ? "" : a[0], a.size() == 1 && OneOf(a[0], kBassStyles), e);
}
static bool DoDrums(SParser& p, const std::vector<std::string>& a, std::string& error) {
  if (a.empty()) {
    error = "drums GROOVE [fill] [crash]";
    return false;
  }
  SSection& s = Target(p);
  s.drums = a[0];
  // A drums line sets both flags anew, so in a copied section the inherited fill and crash are
  // lost unless they are named again.
  s.fill = s.crash = false;
  for (size_t i = 1; i < a.size(); ++i) {
    if (a[i] == "fill") {
      s.fill = true;
    } else if (a[i] == "crash") {
      s.crash = true;
    } else {
      error = "drums take fill and crash, not \"" + a[i] + "\"";
      return false;
    }
  }
  return true;
}

static bool DoSong(SParser& p, const std::vector<std::string>& a, std::string& error) {
  // The song holds indices into sections, and a later song line replaces an earlier one. The @
  // marks where the loop begins: "A @ B C" gives loopAt 1, and without it the loop starts at 0.
  p.tune.song.clear();
  p.tune.loopAt = 0;
  for (const std::string& name : a) {
    if (name == "@") {
      p.tune.loopAt = int(p.tune.song.size());
      continue;
    }
    int found = -1;
    for (size_t k = 0; k < p.tune.sections.size(); ++k) {
      if (p.tune.sections[k].name == name) found = int(k);
    }
    if (found < 0) {
      error = "no section \"" + name + "\"";
      return false;
    }
    p.tune.song.push_back(found);
  }
  // An @ behind the last name would point past the end of the song, which this refuses together
  // with an empty song.
  if (p.tune.song.empty() || p.tune.loopAt >= int(p.tune.song.size())) {
    error = "the song needs sections and a loop point before its end";
    return false;
  }
  return true;
}

struct SDirective {
  const char* name;
  DirectiveHandler handler;
};
static const SDirective kDirectives[] = {
    {"title", DoTitle},   {"format", DoFormat}, {"speed", DoSpeed},   {"tempo", DoTempo},
    {"meter", DoMeter},   {"pattern", DoPattern}, {"use", DoUse},     {"vol", DoVol},
    {"phrase", DoPhrase}, {"section", DoSection}, {"mel", DoMel},     {"cm", DoCm},
    {"chords", DoChords}, {"harm", DoHarm},     {"arp", DoArp},       {"bass", DoBass},
    {"drums", DoDrums},   {"shift", DoShift},   {"double", DoDouble}, {"vib", DoVib},
    {"slide", DoSlide},   {"song", DoSong},
};

// Splits a line into words, replacing $NAME by the phrase's tokens.
static bool Words(const std::string& line, const SParser& p, std::vector<std::string>& words,
                  std::string& error) {
  // A # opens a comment at the start of the line or after a space, so the sharp in c#5 survives.
  // With no comment find returns npos and substr keeps the whole line.
  std::istringstream in(line.substr(0, line.find('#') == 0 ? 0 : line.find(" #")));
  std::string w;
  while (in >> w) {
    if (w[0] == '$') {
      const auto it = p.phrases.find(w.substr(1));
      if (it == p.phrases.end()) {
        error = "no phrase \"" + w.substr(1) + "\"";
        return false;
      }
      words.insert(words.end(), it->second.begin(), it->second.end());
    } else {
      words.push_back(w);
    }
  }
  return true;
}

// Every section's melody and counter-melody must fill its chords exactly.
static bool CheckLengths(const STune& tune, std::string& error) {
  for (const SSection& s : tune.sections) {
    // Events have no gaps between them, so the end of the last one is the length of the voice; -1
    // marks a voice without events, which is allowed.
    auto rows = [](const std::vector<SNoteEvent>& v) {
      return v.empty() ? -1 : v.back().start + v.back().length;
    };
    const int mel = rows(s.mel), cm = rows(s.cm);
    if (s.chords.empty() || (mel >= 0 && mel != s.length) || (cm >= 0 && cm != s.length)) {
      error = "section \"" + s.name + "\": melody " + std::to_string(mel) + ", counter-melody " +
              std::to_string(cm) + " and chords " + std::to_string(s.length) +
              " rows differ (or no chords)";
      return false;
    }
  }
  return true;
}

bool ParseTune(const std::string& text, STune& tune, std::string& error) {
  tune = STune();
  // Room for the 64 sections the loop below admits, so push_back does not move them while current
  // points at one.
  tune.sections.reserve(64);
  SParser p{tune, SSection(), {}, nullptr};
  for (int r = 0; r < ROLE_COUNT; ++r) {
    p.defaults.use[r] = kDefaultUse[r];
    p.defaults.volume[r] = kDefaultVolume[r];
  }
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::vector<std::string> words;
    std::string why;
    if (!Words(line, p, words, why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    if (words.empty()) continue;
    const SDirective* d = nullptr;
    for (const SDirective& k : kDirectives) {
      if (words[0] == k.name) d = &k;
    }
    if (!d) why = "unknown directive \"" + words[0] + "\"";
    if (tune.sections.size() >= 64 && words[0] == "section") why = "at most 64 sections";
    // The test of why must come first: for an unknown directive d is null, and the || then skips
    // the call.
    if (!why.empty() || !d->handler(p, std::vector<std::string>(words.begin() + 1, words.end()), why)) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
  }
  if (tune.song.empty()) {
    error = "no song line";
    return false;
  }
  // Left until all lines are read, because a section's melody may stand above its chords.
  return CheckLengths(tune, error);
}
