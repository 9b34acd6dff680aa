// The frame loop over a fake host (what is drawn in which state, the end before state 13 is
// drawn, the vertical delta from the arrow keys) and the deadline wait over a fake clock.
#include <gtest/gtest.h>

#include <SDL_keysym.h>

#include "app/mainloop.h"
#include "app/sequencer.h"
#include "unit/app/fakehost.h"

TEST(MainLoop, DrawsThePartsOfEachState)
{
    struct Case {
        int state;
        StateParts parts;
    };
    const Case cases[] = {
        {SEQ_INTRO_FADE_IN, {PART_INTRO, PART_NONE}},  {SEQ_INTRO_FADE_OUT, {PART_INTRO, PART_NONE}},
        {SEQ_SCENE_FADE_IN, {PART_XMAS, PART_FRONTEND}}, {SEQ_SCENE_TO_BONUS, {PART_XMAS, PART_FRONTEND}},
        {SEQ_BONUS_FADE_IN, {PART_BONUS, PART_NONE}},  {SEQ_BONUS_FADE_OUT, {PART_BONUS, PART_NONE}},
        {SEQ_OUTRO_FADE_IN, {PART_OUTRO, PART_NONE}},  {SEQ_OUTRO_FADE_OUT, {PART_OUTRO, PART_NONE}},
        {SEQ_END, {PART_NONE, PART_NONE}},
    };
    for (const Case& c : cases) {
        StateParts parts = PartsOfState(c.state);
        EXPECT_EQ(parts.first, c.parts.first) << c.state;
        EXPECT_EQ(parts.second, c.parts.second) << c.state;
    }
}

TEST(MainLoop, EndsBeforeStateThirteenIsDrawn)
{
    SequencerReset();
    sequencerState = SEQ_OUTRO_FADE_OUT;
    FakeHost host;
    int32_t framesBefore = framesRendered;
    RunMainLoop(host);
    // 64 frames of fade-out; the 64th enters state 13, draws nothing and is still shown. The
    // next frame's step reports the end, before its depth clear.
    EXPECT_EQ(sequencerState, SEQ_END);
    EXPECT_EQ(host.depthClears, 64);
    EXPECT_EQ(host.presents, 64);
    EXPECT_EQ(framesRendered - framesBefore, 64);
    EXPECT_EQ(host.draws.size(), 63u);
    for (const FakeHost::Draw& d : host.draws) EXPECT_EQ(d.part, PART_OUTRO);
}

TEST(MainLoop, ArrowKeysGiveADeltaOfOneEvenAtTheTopEdge)
{
    SequencerReset();
    sequencerState = SEQ_MENU;
    FakeHost host;
    host.keys = {SDLK_UP, SDLK_UP, SDLK_DOWN, 0};
    host.framesLeft = 4;
    RunMainLoop(host);
    std::vector<float> deltas;
    for (const FakeHost::Draw& d : host.draws)
        if (d.part == PART_FRONTEND) deltas.push_back(d.delta);
    EXPECT_EQ(deltas, (std::vector<float>{1.0f, 1.0f, -1.0f, 0.0f}));
}

TEST(MainLoop, OneFramePerDeadline)
{
    SequencerReset();
    sequencerState = SEQ_MENU;
    FakeHost host;
    host.framesLeft = 10;
    uint32_t start = host.clock;
    RunMainLoop(host);
    EXPECT_EQ(host.presents, 10);
    EXPECT_EQ(host.clock - start, 10u * FRAME_MS);
}

// A clock that reads one millisecond later on every read and jumps on sleep.
static uint32_t fakeNow;
static std::vector<uint32_t> sleeps;
static int clockReads;
static uint32_t ReadFakeClock()
{
    clockReads++;
    return fakeNow++;
}
static void FakeSleep(uint32_t ms)
{
    sleeps.push_back(ms);
    fakeNow += ms;
}

TEST(FramePacing, SleepsUntilShortlyBeforeTheDeadlineThenSpins)
{
    struct Case {
        uint32_t now;
        uint32_t deadline;
        std::vector<uint32_t> sleeps;
    };
    const Case cases[] = {
        {1000, 1040, {38}},                 // a fast frame: sleep, then spin the last 2 ms
        {1000, 1002, {}},                   // close to the deadline: spin only
        {1000, 990, {}},                    // a late frame: no wait at all
        {0xFFFFFFF0u, 0x00000010u, {30}},   // across the clock's wrap
    };
    for (const Case& c : cases) {
        fakeNow = c.now;
        sleeps.clear();
        clockReads = 0;
        WaitForDeadline(c.deadline, ReadFakeClock, FakeSleep);
        EXPECT_EQ(sleeps, c.sleeps);
        EXPECT_GE((int32_t)(fakeNow - c.deadline), 0);
        EXPECT_LE(clockReads, 4);
    }
}
