// notation: the text notation of the arrangements (one source file per tune) and its parser.
// A source names the format, tempo and instruments, defines phrases (named runs of tokens) and
// sections (melody, counter-melody, chords, and the styles of harmony, arpeggio, bass and drums),
// and lists the sections of the song with the point it loops back to. Needs only the standard
// library.
//
//   title NAME              format mod|xm|it     speed N     tempo N     meter 2|3|4 (quarters)
//   pattern N               fixed pattern length (rows) instead of whole bars per pattern
//   use ROLE=INSTRUMENT ... vol ROLE=N ...        (defaults for every section)
//   phrase NAME TOKENS...   ($NAME in any later line stands for the tokens)
//   section NAME [: BASE]   a new section, copying BASE when given; then, in any order:
//     mel TOKENS | cm TOKENS | cm auto | cm above | chords BARS
//     harm pad|block|stab|strum|none   arp arp8|arp16|alberti|chip|bells|broken|none
//     bass root|pulse|oct|fifth|walk|waltz|drive|march|none    drums GROOVE [fill] [crash]
//     use ... | vol ... | double N | shift N | vib XY | slide XY
//   song NAME NAME @ NAME ...   the sections in order; @ marks where the loop starts
//
// Notes: a-g, then # or b, then an octave digit (c4 is middle C; without one the note nearest
// the previous one, moved by each ' up or , down), then a length: w h q e s (dotted with .) or
// :N rows; the length stays until changed. r is a rest, - holds the previous note, ~ before a
// note slides into it, | is ignored. Chords: bars between |, each chord a root and a quality
// (maj7 m7 7 m dim dim7 aug sus2 sus4 6 m6 add9, /BASS) such as Am G7 F#m D/F#, optionally
// :LENGTH; chords of a bar without a length share what is left of it (a bar whose chords all have
// lengths may be longer or shorter than the meter, for a held ending); % repeats the previous chord.
#pragma once

#include <map>
#include <string>
#include <vector>

#define ROWS_PER_BEAT 4  // rows per quarter note

// The parts of the arrangement; each becomes a channel (or shares one, in small formats).
enum ERole { ROLE_MEL, ROLE_MEL2, ROLE_CM, ROLE_H1, ROLE_H2, ROLE_H3, ROLE_ARP, ROLE_BASS,
             ROLE_KICK, ROLE_SNARE, ROLE_HAT, ROLE_PERC, ROLE_COUNT };

struct SNoteEvent {
  int start = 0, length = 0;  // rows from the section start
  int pitch = -1;             // MIDI note, -1 for a rest
  bool slide = false;         // slide into it from the previous note
};

struct SChord {
  int start = 0, length = 0;
  int root = -1;               // pitch class 0..11, -1 for no chord
  std::vector<int> intervals;  // semitones above the root
  int bass = -1;               // pitch class of a slash bass, -1 for the root
};

struct SSection {
  std::string name;
  std::vector<SNoteEvent> mel, cm;
  std::string cmMode = "none";  // "notes", "auto", "above" or "none"
  std::vector<SChord> chords;
  int length = 0;               // rows
  std::string harm = "none", arp = "none", bass = "none", drums = "none";
  bool fill = false, crash = false;
  int shift = 0;                // semitones added to every note
  int doubleAt = 0;             // second melody channel this many semitones away, 0 for none
  int vibrato = 0, slide = 0x30;  // melody effect parameters
  std::string use[ROLE_COUNT];  // catalogue instrument of each role
  int volume[ROLE_COUNT];
};

struct STune {
  std::string title, format = "xm";
  int speed = 6, tempo = 125, meter = 4, pattern = 0;
  std::vector<SSection> sections;
  std::vector<int> song;  // section indices
  int loopAt = 0;         // index into song where the loop starts
};

// Parses a source. Returns false with "line N: reason" in error for anything it cannot read:
// unknown directives, roles, instruments, styles or sections, malformed notes or chords, a
// melody whose length differs from its chords, a song without sections.
bool ParseTune(const std::string& text, STune& tune, std::string& error);

// The name of a role as the notation writes it ("mel", "bass", ...).
const char* RoleName(int role);
