// composer: turns a parsed tune into a module for its format: it makes the instruments, writes
// every role of every section into rows (melody, counter-melody, harmony voicings, arpeggios,
// bass lines and drum grooves from the chords, with slides, vibrato, arpeggio and volume slides
// where they belong), lays the roles onto the format's channels, cuts the rows into patterns,
// and jumps back to the loop start at the end.
// Needs notation.h, module.h, sf2.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tunes/module.h"
#include "tunes/notation.h"
#include "tunes/sf2.h"

// The number of channels a module of format ("mod", "xm", "it") gets; 0 for an unknown format.
int FormatChannels(const std::string& format);

// Composes tune into out. font may be null (all instruments synthesised). gain scales every
// note volume (1.0 leaves them as the tune gives them; volumes stop at the format's 64). Returns false with the reason
// in error when the tune does not fit its format (too many patterns or instruments).
bool ComposeTune(const STune& tune, const CSoundFont* font, double gain, SModule& out,
                 std::string& error);

// Writes out with the writer of tune.format. Returns false with the writer's reason.
bool WriteTuneModule(const STune& tune, const SModule& module, std::vector<uint8_t>& out,
                     std::string& error);
