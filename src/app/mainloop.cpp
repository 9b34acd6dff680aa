// mainloop: the frame loop and its pacing; see mainloop.h.
#include "app/mainloop.h"

#include "app/input.h"
#include "app/sequencer.h"

int32_t framesRendered = 0;

// What each sequencer state draws: the intro, the Christmas scene under the front end, the bonus
// part, the outro, nothing at the end.
static const StateParts statePartTable[SEQ_STATE_COUNT] = {
    {PART_INTRO, PART_NONE}, {PART_INTRO, PART_NONE}, {PART_INTRO, PART_NONE},
    {PART_XMAS, PART_FRONTEND}, {PART_XMAS, PART_FRONTEND}, {PART_XMAS, PART_FRONTEND},
    {PART_XMAS, PART_FRONTEND}, {PART_BONUS, PART_NONE}, {PART_BONUS, PART_NONE},
    {PART_BONUS, PART_NONE}, {PART_OUTRO, PART_NONE}, {PART_OUTRO, PART_NONE},
    {PART_OUTRO, PART_NONE}, {PART_NONE, PART_NONE},
};

StateParts PartsOfState(int state)
{
    if (state < 0 || state >= SEQ_STATE_COUNT) return {PART_NONE, PART_NONE};
    return statePartTable[state];
}

// Milliseconds left until `deadline`, negative once it has passed (wrap-safe).
static int32_t TimeLeft(uint32_t deadline, uint32_t now) { return (int32_t)(deadline - now); }

void WaitForDeadline(uint32_t deadline, uint32_t (*now)(), void (*sleep)(uint32_t ms))
{
    int32_t left = TimeLeft(deadline, now());
    if (left > FRAME_SPIN_MS) sleep((uint32_t)(left - FRAME_SPIN_MS));
    while (TimeLeft(deadline, now()) > 0) {
    }
}

void RunMainLoop(ShellHost& host)
{
    MouseRecord mouse = {0, 0, 0, 0};
    uint16_t previousY = 0;
    int select = 0;
    host.StartLoop();
    while (host.BeginFrame()) {
        uint32_t deadline = host.Now() + FRAME_MS;
        HandleInput(host, &select, &mouse);
        // The mouse y is a 16-bit position: the step between frames is taken modulo 2^16, so an
        // arrow key at the top edge moves by one instead of across the whole range.
        int delta = (int16_t)(uint16_t)(previousY - mouse.y);
        previousY = mouse.y;
        if (!SequencerStep(host)) break;
        host.ClearDepth();
        StateParts parts = PartsOfState(sequencerState);
        if (parts.first != PART_NONE) host.DrawPart(parts.first, select, (float)delta);
        if (parts.second != PART_NONE) host.DrawPart(parts.second, select, (float)delta);
        host.Present();
        framesRendered++;
        host.WaitUntil(deadline);
    }
}
