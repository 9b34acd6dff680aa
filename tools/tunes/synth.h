// synth: synthesised instrument samples: additive tones whose last periods repeat exactly (so a
// loop of whole periods is seamless), struck bells, plucked strings and noise drums. Every sample
// is deterministic. Needs module.h.
#pragma once

#include <string>

#include "tunes/module.h"

// Makes the synthesised sample called kind ("bell", "pluck", "pad", "bass", "lead", "organ",
// "flute", "choir", "square", "kick", "snare", "hat", "openhat", "crash", "jingle") into out,
// peak-normalised. Returns false for an unknown kind.
bool SynthSample(const std::string& kind, SSample& out);
