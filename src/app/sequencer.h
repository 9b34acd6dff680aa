// sequencer: the 14-state machine that walks the disk from the intro through the Christmas scene
// and its menu, in and out of the bonus part, and through the outro to the end. Every change of
// part is a fade of the music volume and of a picture fade value (parts/partstate.h) counted in
// frames. It reaches music, parts and clock only through a ShellHost; the tunes are the menu
// rows of music/cmenutext.h.
// Needs: parts (partstate), the tune table's row numbers, the host.
#pragma once

#include <atomic>
#include <cstdint>

#include "app/shellhost.h"

// The states, in the order they are walked.
enum ESequencerState {
    SEQ_INTRO_FADE_IN,     // 0: intro fades in with its tune
    SEQ_INTRO_LOGOS,       // 1: logos timed by the intro tune's syncs
    SEQ_INTRO_FADE_OUT,    // 2
    SEQ_SCENE_FADE_IN,     // 3: Christmas scene and menu fade in
    SEQ_MENU,              // 4: the user is in the menu
    SEQ_SCENE_TO_OUTRO,    // 5
    SEQ_SCENE_TO_BONUS,    // 6
    SEQ_BONUS_FADE_IN,     // 7
    SEQ_BONUS,             // 8
    SEQ_BONUS_FADE_OUT,    // 9: back to state 3
    SEQ_OUTRO_FADE_IN,     // 10
    SEQ_OUTRO_HOLD,        // 11: the caption fades in; ends after 30 s or by a key
    SEQ_OUTRO_FADE_OUT,    // 12
    SEQ_END,               // 13: the main loop ends
    SEQ_STATE_COUNT
};

// How long the outro holds before it fades out, in milliseconds.
enum { OUTRO_HOLD_MS = 30000 };

// The current state, 0..13; the keys change it too (app/input.h).
extern int32_t sequencerState;

// Flags raised to 1 by the intro tune's position syncs (on the mixing thread), cleared here.
extern std::atomic<uint8_t> introSync[4];

// Puts the state machine and every fade value of parts/partstate.h back to their values at
// program start (the program starts with them; tests call it between runs).
void SequencerReset();

// Whether state 0 registers the intro syncs on the intro tune (true at start). An automation
// script that raises the syncs itself turns it off.
void SequencerUseMusicSyncs(bool use);

// Advances the state machine by one frame. Returns false only in state 13.
bool SequencerStep(ShellHost& host);

// The counter of a transition state (255 down to 0 for fade-ins, 0 up to 255 for fade-outs);
// 0 for states without one. For tests and diagnostics.
int SequencerCounter(int state);
