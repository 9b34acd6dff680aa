// mainloop: the frame loop. At most one frame every 40 ms: input, sequencer step, depth clear,
// the part of the current state, buffer swap; then a wait for the frame's deadline that sleeps
// until shortly before it and only spins for the last moment. A late frame is not made up for.
// Needs: app/input, app/sequencer, the host.
#pragma once

#include <cstdint>

#include "app/shellhost.h"

// Frame period and how long before the deadline the wait stops sleeping and spins.
enum { FRAME_MS = 40, FRAME_SPIN_MS = 2 };

// Frames presented since program start.
extern int32_t framesRendered;

// Runs frames until the sequencer reports the end (or the host's BeginFrame refuses a frame).
// State 13 is never drawn: the loop ends before that frame's depth clear.
void RunMainLoop(ShellHost& host);

// The parts drawn in a sequencer state, in drawing order (PART_NONE where fewer).
struct StateParts {
    EPart first;
    EPart second;
};
StateParts PartsOfState(int state);

// Returns once now() has reached `deadline` (compared across the clock's wrap): sleeps through
// sleep() until FRAME_SPIN_MS before it, then reads the clock in a tight loop. Returns at once
// when the deadline has passed.
void WaitForDeadline(uint32_t deadline, uint32_t (*now)(), void (*sleep)(uint32_t ms));
