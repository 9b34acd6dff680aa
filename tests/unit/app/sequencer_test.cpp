// The sequencer as a state machine over a fake clock and fake music: fade lengths, entry
// actions, the intro syncs, the bonus round trip, the user's volume and the outro deadline.
#include <gtest/gtest.h>

#include "app/sequencer.h"
#include "music/cmenutext.h"
#include "parts/partstate.h"
#include "unit/app/fakehost.h"

// Drives SequencerStep frame by frame against a FakeHost, which records volumes, tunes, syncs and
// part activations and supplies the clock. The state, fade values, logo alphas and sync flags are
// globals, so SetUp resets the sequencer before each test. A test usually jumps to a state by
// assigning sequencerState, steps until something changes, then looks at the globals and at what
// the host recorded.
class SequencerTest : public testing::Test {
protected:
    void SetUp() override { SequencerReset(); }

    // Steps until the state changes; the number of frames it took (0 when it did not change
    // within `limit`).
    int FramesToLeave(int limit = 1000)
    {
        // Taken before the first step, so the frame that changes the state is counted as well.
        int from = sequencerState;
        for (int n = 1; n <= limit; ++n) {
            // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
            // returning void.
            EXPECT_TRUE(SequencerStep(host));
            if (sequencerState != from) return n;
        }
        return 0;
    }

    FakeHost host;
};

// The fade member points at the global that the state drives, so it is read after the run and not
// when the table is built.
struct FadeCase {
    int state;
    int frames;
    int next;
    float* fade;
    float fadeAfter;
    int volumeAfter;
};

TEST_F(SequencerTest, FadeLengthsAndEndValues)
{
    // A counter falling from 255 by 4 a frame is at 3 after 63 frames and runs out on the 64th.
    // The 128 frames of the intro fade-in match a step of 2.
    const FadeCase cases[] = {
        {SEQ_INTRO_FADE_IN, 128, SEQ_INTRO_LOGOS, &introFadeIn, 0.0f, 100},
        {SEQ_INTRO_FADE_OUT, 64, SEQ_SCENE_FADE_IN, &introFadeOut, 1.0f, 0},
        {SEQ_SCENE_FADE_IN, 64, SEQ_MENU, &sceneFade, 0.0f, 100},
        {SEQ_SCENE_TO_OUTRO, 64, SEQ_OUTRO_FADE_IN, &sceneExitFade, 1.0f, 0},
        {SEQ_SCENE_TO_BONUS, 64, SEQ_BONUS_FADE_IN, &sceneFade, 1.0f, 0},
        {SEQ_BONUS_FADE_IN, 64, SEQ_BONUS, &bonusFade, 0.0f, 100},
        {SEQ_BONUS_FADE_OUT, 64, SEQ_SCENE_FADE_IN, &bonusFade, 1.0f, 0},
        {SEQ_OUTRO_FADE_IN, 64, SEQ_OUTRO_HOLD, &outroFade, 0.0f, 100},
        {SEQ_OUTRO_FADE_OUT, 64, SEQ_END, &outroFade, 1.0f, 0},
    };
    for (const FadeCase& c : cases) {
        SCOPED_TRACE(c.state);
        SequencerReset();
        // A new host drops the volume and the records of the previous case, so a fade-out does not
        // start from a volume that is already 0.
        host = FakeHost();
        sequencerState = c.state;
        EXPECT_EQ(FramesToLeave(), c.frames);
        EXPECT_EQ(sequencerState, c.next);
        EXPECT_EQ(*c.fade, c.fadeAfter);
        EXPECT_EQ(host.volume, c.volumeAfter);
    }
}

TEST_F(SequencerTest, FadeInRisesAndFadeValueFollowsTheCounter)
{
    sequencerState = SEQ_SCENE_FADE_IN;
    ASSERT_TRUE(SequencerStep(host));
    // Counter 255 - 4 = 251; the volume starts from 0 by 100 / (255 / 4).
    EXPECT_EQ(SequencerCounter(SEQ_SCENE_FADE_IN), 251);
    // The factor is about 1/255, which maps the counter to 0..1: 251 gives about 0.984.
    EXPECT_FLOAT_EQ(sceneFade, 251 * 0.003921569f);
    EXPECT_EQ(host.volumesSet.front(), 0);  // the tune starts at volume 0
    // 100 / 63.75 is about 1.57, which is truncated to 1.
    EXPECT_EQ(host.volumesSet.back(), 1);
    for (size_t i = 2; i < host.volumesSet.size(); ++i) EXPECT_GE(host.volumesSet[i], host.volumesSet[i - 1]);
}

TEST_F(SequencerTest, EntryActionsRunOnTheFirstFrameOnly)
{
    SequencerStep(host);
    // The whole vector is compared, so the order of registration counts as well as the pairs.
    EXPECT_EQ(host.syncs, (std::vector<std::pair<int, int>>{{0, 50}, {1, 50}, {3, 0}, {5, 40}}));
    SequencerStep(host);
    EXPECT_EQ(host.syncs.size(), 4u);
    EXPECT_TRUE(host.tunesLoaded.empty());  // the intro tune was started at start-up

    struct EntryCase {
        int state;
        int tune;
        EPart part;
    };
    const EntryCase entries[] = {{SEQ_SCENE_FADE_IN, MENU_ROW_SCENE_TUNE, PART_XMAS},
                                 {SEQ_BONUS_FADE_IN, MENU_ROW_BONUS_TUNE, PART_BONUS},
                                 {SEQ_OUTRO_FADE_IN, MENU_ROW_OUTRO_TUNE, PART_OUTRO}};
    // Two steps for each state: an entry action repeated on the second frame would show up as a
    // second play or a longer vector.
    for (const EntryCase& e : entries) {
        SequencerReset();
        host = FakeHost();
        sequencerState = e.state;
        SequencerStep(host);
        SequencerStep(host);
        EXPECT_EQ(host.tunesLoaded, std::vector<int>{e.tune});
        EXPECT_EQ(host.plays, 1);
        EXPECT_EQ(host.activations, std::vector<EPart>{e.part});
    }
}

TEST_F(SequencerTest, ManualSyncsAreNotRegistered)
{
    SequencerUseMusicSyncs(false);
    SequencerStep(host);
    // Switched on again before the check, so the setting does not leak into tests that expect
    // syncs to be registered.
    SequencerUseMusicSyncs(true);
    EXPECT_TRUE(host.syncs.empty());
}

TEST_F(SequencerTest, IntroLogosFollowTheSyncs)
{
    sequencerState = SEQ_INTRO_LOGOS;
    SequencerStep(host);
    EXPECT_EQ(introLogoAlpha[0], 0);  // nothing happens without a sync

    introSync[0] = 1;
    // 63 steps of 4 reach 252 with the sync still set. The next would give 256, so the value is
    // held at 255 and the sync is cleared.
    for (int i = 0; i < 63; ++i) SequencerStep(host);
    EXPECT_EQ(introLogoAlpha[0], 252);
    EXPECT_EQ(introSync[0], 1);
    SequencerStep(host);
    EXPECT_EQ(introLogoAlpha[0], 255);
    EXPECT_EQ(introSync[0], 0);

    introSync[1] = 1;  // the caption rises by 4 while the group logo sinks by 5
    SequencerStep(host);
    EXPECT_EQ(introLogoAlpha[1], 4);
    EXPECT_EQ(introLogoAlpha[0], 250);
    // More than either ramp needs: the group logo sinks from 250 to 0 in 50 steps, the caption
    // rises from 4 to 255 in 63.
    for (int i = 0; i < 100; ++i) SequencerStep(host);
    EXPECT_EQ(introLogoAlpha[0], 0);
    EXPECT_EQ(introLogoAlpha[1], 255);

    introSync[2] = 1;  // the product logo rises by 1 while the caption sinks by 2
    // Steps of 1 land exactly on 255, while the caption is down after 128 steps and must stay at 0
    // for the rest.
    for (int i = 0; i < 255; ++i) SequencerStep(host);
    EXPECT_EQ(introLogoAlpha[2], 255);
    EXPECT_EQ(introLogoAlpha[1], 0);
    EXPECT_EQ(introSync[2], 1);  // cleared only once the value would go above 255
    SequencerStep(host);
    EXPECT_EQ(introSync[2], 0);
    EXPECT_EQ(sequencerState, SEQ_INTRO_LOGOS);

    introSync[3] = 1;  // the product logo sinks by 4; below 0 the intro fades out
    // 255 - 63 * 4 leaves 3. The 64th step would go below 0, so the alpha is held at 0, the sync
    // is cleared and the state changes in that same frame.
    EXPECT_EQ(FramesToLeave(), 64);
    EXPECT_EQ(sequencerState, SEQ_INTRO_FADE_OUT);
    EXPECT_EQ(introLogoAlpha[2], 0);
    EXPECT_EQ(introSync[3], 0);
}

TEST_F(SequencerTest, BonusRoundTripRestartsTheSceneTune)
{
    sequencerState = SEQ_SCENE_FADE_IN;
    FramesToLeave();
    // The second round shows that the fades and entry actions are armed again after a first pass
    // through the same states.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The host lives through both rounds, so its records are emptied to compare each round on
        // its own.
        host.tunesLoaded.clear();
        host.activations.clear();
        ASSERT_EQ(sequencerState, SEQ_MENU);
        host.volume = 60;  // a tune chosen by the user plays at the user's volume
        sequencerState = SEQ_SCENE_TO_BONUS;  // "b"
        // The first call covers the scene's fade-out, the second the bonus fade-in.
        EXPECT_EQ(FramesToLeave(), 64);
        EXPECT_EQ(FramesToLeave(), 64);
        EXPECT_EQ(sequencerState, SEQ_BONUS);
        EXPECT_EQ(bonusFade, 0.0f);
        sequencerState = SEQ_BONUS_FADE_OUT;  // Escape
        EXPECT_EQ(FramesToLeave(), 64);
        EXPECT_EQ(sequencerState, SEQ_SCENE_FADE_IN);
        EXPECT_EQ(sceneFade, 1.0f);
        EXPECT_EQ(FramesToLeave(), 64);  // runs in full again
        EXPECT_EQ(host.tunesLoaded, (std::vector<int>{MENU_ROW_BONUS_TUNE, MENU_ROW_SCENE_TUNE}));
        EXPECT_EQ(host.activations, (std::vector<EPart>{PART_BONUS, PART_XMAS}));
        // The 60 set above does not carry over, since the fade-in ends at full volume.
        EXPECT_EQ(host.volume, 100);
    }
}

TEST_F(SequencerTest, UserVolumeStartsTheNextFadeOut)
{
    sequencerState = SEQ_MENU;
    host.volume = 37;
    sequencerState = SEQ_SCENE_TO_OUTRO;
    SequencerStep(host);
    // 37 - 37 / 63.75 = 36.42, truncated.
    EXPECT_EQ(host.volumesSet.front(), 36);
    while (sequencerState == SEQ_SCENE_TO_OUTRO) SequencerStep(host);
    // The volume may not rise at any point, as it would if the fade started again from 100.
    for (size_t i = 1; i < host.volumesSet.size(); ++i) EXPECT_LE(host.volumesSet[i], host.volumesSet[i - 1]);
    EXPECT_EQ(host.volume, 0);
}

TEST_F(SequencerTest, OutroHoldsThirtySecondsThenFadesTheCaption)
{
    sequencerState = SEQ_OUTRO_FADE_IN;
    FramesToLeave();
    ASSERT_EQ(sequencerState, SEQ_OUTRO_HOLD);
    // The hold is measured from here, the frame that entered the state, so the clock can be set to
    // the exact deadline below.
    uint32_t entered = host.clock;
    for (int i = 0; i < 300; ++i) SequencerStep(host);
    EXPECT_EQ(outroTextAlpha, 255);
    host.clock = entered + OUTRO_HOLD_MS;
    SequencerStep(host);
    EXPECT_EQ(sequencerState, SEQ_OUTRO_HOLD);  // leaves only once now > deadline
    // One millisecond past the deadline is enough to leave.
    host.clock++;
    SequencerStep(host);
    EXPECT_EQ(sequencerState, SEQ_OUTRO_FADE_OUT);

    SequencerStep(host);
    // The caption loses 10 a frame from 255. The remaining 245 need 25 more frames, so the 30
    // below also show that it stops at 0.
    EXPECT_EQ(outroTextAlpha, 245);
    for (int i = 0; i < 30; ++i) SequencerStep(host);
    EXPECT_EQ(outroTextAlpha, 0);
}

TEST_F(SequencerTest, OutroDeadlineSurvivesTheClockWrap)
{
    // About ten seconds before the 32-bit clock wraps, so entry time plus hold time passes the
    // wrap and the deadline becomes a small number.
    host.clock = 0xFFFFFFFFu - 10000;
    sequencerState = SEQ_OUTRO_FADE_IN;
    FramesToLeave();
    host.clock += 25000;  // past the wrap, still inside the hold
    SequencerStep(host);
    EXPECT_EQ(sequencerState, SEQ_OUTRO_HOLD);
    // 25000 + 6000 makes 31000 ms since the hold began, past its 30000.
    host.clock += 6000;
    SequencerStep(host);
    EXPECT_EQ(sequencerState, SEQ_OUTRO_FADE_OUT);
}

TEST_F(SequencerTest, EndStateStopsTheLoop)
{
    sequencerState = SEQ_END;
    // False tells the caller to stop. The volume is not touched in this state.
    EXPECT_FALSE(SequencerStep(host));
    EXPECT_TRUE(host.volumesSet.empty());
}
