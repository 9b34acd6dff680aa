// The key table: which key does what in which sequencer state, and the clamps of the settings.
#include <gtest/gtest.h>

#include <SDL_keysym.h>

#include "app/input.h"
#include "app/sequencer.h"
#include "music/cmenutext.h"
#include "parts/cfrontend.h"
#include "parts/cxmasscene.h"
#include "unit/app/fakehost.h"

class InputTest : public testing::Test {
protected:
    // The settings are globals that outlive a test, so each one is put back to a known value here.
    // Without this the results would depend on the order the tests run in.
    void SetUp() override
    {
        SequencerReset();
        scrollSpeed = 2.0f;
        snowDensity = 2.0f;
        panelVisible = 1;
        cameraMovement = 1;
        longPlay = false;
    }

    // Forces the state before the key is handled, so a state change caused by an earlier press
    // does not carry over. It calls HandleKey directly, so select keeps its value between presses;
    // HandleInput is what clears it.
    void Press(int key, int state)
    {
        sequencerState = state;
        HandleKey(host, key, &select, &mouse);
    }

    FakeHost host;
    int select = 0;
    MouseRecord mouse = {0, 0, 0, 0};
};

TEST_F(InputTest, StateChangesByKey)
{
    struct Case {
        int key;
        int state;
        int next;
    };
    // Rows with equal state and next are keys that must be ignored: leaving is refused while a
    // fade is already running, and b works from the menu but not from the bonus part.
    const Case cases[] = {
        {SDLK_ESCAPE, SEQ_INTRO_FADE_IN, SEQ_INTRO_FADE_IN},  // ignored during the first fade
        {SDLK_q, SEQ_INTRO_FADE_IN, SEQ_INTRO_FADE_IN},
        {SDLK_ESCAPE, SEQ_INTRO_LOGOS, SEQ_INTRO_FADE_OUT},
        {SDLK_q, SEQ_INTRO_LOGOS, SEQ_INTRO_FADE_OUT},
        {SDLK_ESCAPE, SEQ_SCENE_FADE_IN, SEQ_SCENE_FADE_IN},
        {SDLK_ESCAPE, SEQ_MENU, SEQ_SCENE_TO_OUTRO},
        {SDLK_q, SEQ_MENU, SEQ_SCENE_TO_OUTRO},
        {SDLK_ESCAPE, SEQ_BONUS, SEQ_BONUS_FADE_OUT},
        {SDLK_ESCAPE, SEQ_OUTRO_HOLD, SEQ_OUTRO_FADE_OUT},
        {SDLK_q, SEQ_OUTRO_HOLD, SEQ_OUTRO_FADE_OUT},
        {SDLK_ESCAPE, SEQ_OUTRO_FADE_OUT, SEQ_OUTRO_FADE_OUT},
        {SDLK_b, SEQ_MENU, SEQ_SCENE_TO_BONUS},
        {SDLK_b, SEQ_BONUS, SEQ_BONUS},
        {SDLK_F1, SEQ_MENU, SEQ_MENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " in state " << c.state);
        Press(c.key, c.state);
        EXPECT_EQ(sequencerState, c.next);
    }
}

TEST_F(InputTest, EnterSelectsOnlyInTheMenu)
{
    Press(SDLK_RETURN, SEQ_SCENE_FADE_IN);
    EXPECT_EQ(select, 0);
    Press(SDLK_RETURN, SEQ_MENU);
    EXPECT_EQ(select, 1);
}

TEST_F(InputTest, SettingsStayWithinTheirBounds)
{
    // Each press moves the speed by 1 within 2 to 4: from 2 the three presses give 3, 4 and a
    // clamped 4.
    for (int i = 0; i < 3; ++i) Press(SDLK_LEFT, SEQ_MENU);
    EXPECT_EQ(scrollSpeed, 4.0f);
    Press(SDLK_RIGHT, SEQ_MENU);
    EXPECT_EQ(scrollSpeed, 3.0f);
    for (int i = 0; i < 3; ++i) Press(SDLK_RIGHT, SEQ_MENU);
    EXPECT_EQ(scrollSpeed, 2.0f);

    // The density moves by 0.5 a press, so four presses go 2.5, 3, 3.5 and 4, the upper bound.
    for (int i = 0; i < 4; ++i) Press(SDLK_KP8, SEQ_MENU);
    EXPECT_EQ(snowDensity, 4.0f);
    Press(SDLK_KP8, SEQ_MENU);  // the fifth press is clamped
    EXPECT_EQ(snowDensity, 4.0f);
    Press(SDLK_KP2, SEQ_MENU);
    EXPECT_EQ(snowDensity, 3.5f);
    Press(SDLK_KP8, SEQ_BONUS);  // only in the menu
    EXPECT_EQ(snowDensity, 3.5f);
}

TEST_F(InputTest, VolumeKeysChangeTheRememberedVolume)
{
    // FakeHost::SetVolume also clamps to 0..100, so the checks at both ends hold whichever side
    // does the clamping.
    host.volume = 100;
    Press(SDLK_PERIOD, SEQ_MENU);
    EXPECT_EQ(host.volume, 100);
    Press(SDLK_COMMA, SEQ_MENU);
    EXPECT_EQ(host.volume, 99);
    host.volume = 0;
    Press(SDLK_COMMA, SEQ_MENU);
    EXPECT_EQ(host.volume, 0);
    // In the bonus state the key is ignored; in the menu it would have raised the volume to 1.
    Press(SDLK_PERIOD, SEQ_BONUS);
    EXPECT_EQ(host.volume, 0);
}

TEST_F(InputTest, TogglesAndLongPlay)
{
    Press(SDLK_h, SEQ_MENU);
    EXPECT_EQ(panelVisible, 0);
    Press(SDLK_m, SEQ_MENU);
    EXPECT_EQ(panelVisible, 1);
    Press(SDLK_s, SEQ_MENU);
    EXPECT_EQ(cameraMovement, 0);

    Press(SDLK_l, SEQ_MENU);
    EXPECT_TRUE(longPlay);
    EXPECT_EQ(host.longPlayStarts, 1);
    Press(SDLK_l, SEQ_MENU);  // switching it off starts nothing
    EXPECT_FALSE(longPlay);
    EXPECT_EQ(host.longPlayStarts, 1);
}

TEST_F(InputTest, CamerasAndHiddenTunes)
{
    // The state decides whose camera is swapped: the menu gives PART_XMAS and the bonus state
    // PART_BONUS. The third press, in the outro, must add no entry.
    Press(SDLK_c, SEQ_MENU);
    Press(SDLK_c, SEQ_BONUS);
    Press(SDLK_c, SEQ_OUTRO_HOLD);
    EXPECT_EQ(host.cameraSwaps, (std::vector<EPart>{PART_XMAS, PART_BONUS}));

    // The SDL codes of F1 to F15 are consecutive, so the loop presses fifteen keys. Only F1 to F10
    // pick a tune, with indices 0 to 9.
    for (int key = SDLK_F1; key <= SDLK_F15; ++key) Press(key, SEQ_MENU);
    EXPECT_EQ(host.hiddenTunes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(InputTest, ArrowKeysMoveTheMouseY)
{
    mouse.y = 10;
    Press(SDLK_UP, SEQ_MENU);
    EXPECT_EQ(mouse.y, 9);
    Press(SDLK_DOWN, SEQ_MENU);
    Press(SDLK_DOWN, SEQ_MENU);
    EXPECT_EQ(mouse.y, 11);
    Press(SDLK_DOWN, SEQ_BONUS);
    EXPECT_EQ(mouse.y, 11);
}

TEST_F(InputTest, AClickSelectsInEveryStateButEnterOnlyInTheMenu)
{
    for (int state : {SEQ_SCENE_FADE_IN, SEQ_MENU, SEQ_SCENE_TO_OUTRO, SEQ_SCENE_TO_BONUS}) {
        sequencerState = state;
        // The fake host drops this flag after one poll, so the click reaches only the first
        // HandleInput. The second call clears select before it handles Enter, and a 1 there can
        // come only from the key.
        host.clickOnPoll = true;
        HandleInput(host, &select, &mouse);
        EXPECT_EQ(select, 1) << state;
        host.keys = {SDLK_RETURN};
        HandleInput(host, &select, &mouse);
        EXPECT_EQ(select, state == SEQ_MENU ? 1 : 0) << state;
    }
}

TEST_F(InputTest, HandleInputClearsSelectAndTakesThePolledKey)
{
    sequencerState = SEQ_MENU;
    // Stands for a selection left from the frame before; an empty key queue makes the fake poll
    // return 0, so nothing sets it again.
    select = 1;
    HandleInput(host, &select, &mouse);  // no key this frame
    EXPECT_EQ(select, 0);
    host.keys = {SDLK_RETURN};
    HandleInput(host, &select, &mouse);
    EXPECT_EQ(select, 1);
}
