// instruments: the instrument catalogue of the arrangements. Each named instrument is a sample
// (from the General MIDI SoundFont of the distribution where one is installed and it sounds
// better, synthesised otherwise), trimmed and resampled to keep the modules small, with a volume
// envelope for its kind of sound. Needs module.h, sf2.h and synth.h.
#pragma once

#include <string>

#include "tunes/module.h"
#include "tunes/sf2.h"

// Finds a General MIDI SoundFont of the distribution and loads it into font. Returns false when
// none is installed or none can be read; the instruments are then all synthesised.
bool LoadSystemSoundFont(CSoundFont& font);

// Makes the catalogue instrument name ("piano", "bell", "strings", "kick", ... see the table in
// instruments.cpp) into sample and instrument (instrument.sample is left for the caller). font
// may be null. Returns false for a name the catalogue does not have.
bool MakeInstrument(const std::string& name, const CSoundFont* font, SSample& sample,
                    SInstrument& instrument);

// True when the catalogue has an instrument of that name.
bool IsInstrument(const std::string& name);
