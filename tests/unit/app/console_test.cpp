// The display console's event poll over queued SDL events (SDL's dummy video driver, no window)
// and the whole-word extension search.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/sdlvideo_console.h"

TEST(ExtensionList, WholeWordsOnly)
{
    struct Case {
        const char* list;
        const char* name;
        bool found;
    };
    // A hit counts only when it is bounded on both sides by a space or an end of the list. In the
    // fifth row the hit at offset 0 is followed by 'a', so the search has to go on to offset 12. A
    // plain substring search would accept the empty name and the name with a space, yet both must
    // give false.
    const Case cases[] = {
        {"GL_EXT_bgra", "GL_EXT_bgra", true},
        {"GL_ARB_multitexture GL_EXT_bgra GL_EXT_abgr", "GL_EXT_bgra", true},
        {"GL_ARB_multitexture GL_EXT_bgra", "GL_EXT_bgra", true},
        {"GL_EXT_bgra", "GL_EXT_bgr", false},
        {"GL_EXT_bgra GL_EXT_bgr", "GL_EXT_bgr", true},  // found after a rejected hit
        {"XGL_EXT_bgra", "GL_EXT_bgra", false},
        {"GL_EXT_bgra", "", false},
        {"GL_EXT_bgra GL_EXT_abgr", "GL_EXT_bgra GL_EXT_abgr", false},
        {nullptr, "GL_EXT_bgra", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExtensionListHas(c.list, c.name), c.found) << (c.list ? c.list : "(null)") << " / " << c.name;
}

class PollEventsTest : public testing::Test {
protected:
    // The variable has to be set before the first console exists, since SDL reads it when its
    // video part starts.
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "dummy", 1); }
    void SetUp() override { console = new sdlvideo_console(); }
    void TearDown() override { delete console; }

    // SDL_PushEvent copies the event into SDL's queue, so the local one may go out of scope before
    // the poll.
    static void PushKey(SDLKey key)
    {
        SDL_Event e = {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    static void PushButton(int button, int x, int y)
    {
        SDL_Event e = {};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = (Uint8)button;
        e.button.x = (Uint16)x;
        e.button.y = (Uint16)y;
        SDL_PushEvent(&e);
    }

    sdlvideo_console* console = nullptr;
    MouseRecord mouse = {0, 0, 0, 0};
    int select = 0, second = 0;
};

TEST_F(PollEventsTest, OnlyTheLastKeyAndQuitAsEscape)
{
    EXPECT_EQ(console->PollEvents(&mouse, &select, &second), 0);
    // Both presses wait in the queue for a single poll, which empties it and returns the later
    // key; the earlier one is dropped.
    PushKey(SDLK_a);
    PushKey(SDLK_b);
    EXPECT_EQ(console->PollEvents(&mouse, &select, &second), SDLK_b);
    EXPECT_EQ(console->PollEvents(&mouse, &select, &second), 0);  // the queue was drained

    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // A quit event is reported as 27, the value of SDLK_ESCAPE. This call also shows that all
    // three output pointers may be null.
    EXPECT_EQ(console->PollEvents(nullptr, nullptr, nullptr), 27);

    SDL_Event up = {};
    up.type = SDL_KEYUP;
    up.key.keysym.sym = SDLK_c;
    SDL_PushEvent(&up);
    EXPECT_EQ(console->PollEvents(&mouse, &select, &second), 0);
}

TEST_F(PollEventsTest, ButtonsByTheirBits)
{
    struct Case {
        int button;
        int select;
        int second;
    };
    // The button number itself is read as bits: bit 0 sets select and bit 2 sets second. So 3
    // (binary 011) selects like 1, 2 (010) sets neither, and 5 (101) sets both.
    const Case cases[] = {{1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 1}, {5, 1, 1}};
    for (const Case& c : cases) {
        // Cleared for each case, so that a flag raised by an earlier button cannot pass for this
        // one's.
        select = second = 0;
        PushButton(c.button, 12, 34);
        EXPECT_EQ(console->PollEvents(&mouse, &select, &second), 0);
        EXPECT_EQ(select, c.select) << "button " << c.button;
        EXPECT_EQ(second, c.second) << "button " << c.button;
        EXPECT_EQ(mouse.x, 12);
        EXPECT_EQ(mouse.y, 34);
    }
}

TEST_F(PollEventsTest, MotionFillsTheMouseAndSelectsWithTheLeftButtonHeld)
{
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 300;
    e.motion.y = 200;
    e.motion.xrel = -5;
    e.motion.yrel = 7;
    e.motion.state = 0;
    SDL_PushEvent(&e);
    console->PollEvents(&mouse, &select, &second);
    EXPECT_EQ(mouse.x, 300);
    EXPECT_EQ(mouse.y, 200);
    EXPECT_EQ(mouse.relX, -5);
    EXPECT_EQ(mouse.relY, 7);
    EXPECT_EQ(select, 0);

    // In a motion event the state is a mask of held buttons, not a number. SDL_BUTTON turns left
    // into 1 and right into 4, so the same bits 0 and 2 decide here, and right sets second
    // although button number 3 sets select in a press.
    e.motion.state = SDL_BUTTON(SDL_BUTTON_LEFT);
    SDL_PushEvent(&e);
    console->PollEvents(&mouse, &select, &second);
    EXPECT_EQ(select, 1);
    EXPECT_EQ(second, 0);

    select = 0;
    e.motion.state = SDL_BUTTON(SDL_BUTTON_RIGHT);  // a held right button is the second flag
    SDL_PushEvent(&e);
    console->PollEvents(&mouse, &select, &second);
    EXPECT_EQ(select, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(PollEventsTest, AttributeCodesOutsideTheTableAreRefused)
{
    // The codes 0 and 13 lie just outside the accepted range. The depth size is accepted although
    // this console was never opened.
    EXPECT_FALSE(console->SetGLAttribute(0, 1));
    EXPECT_FALSE(console->SetGLAttribute(13, 1));
    EXPECT_TRUE(console->SetGLAttribute(CONSOLE_GL_DEPTH_SIZE, 24));
    EXPECT_EQ(console->ShowCursor(1), 0);  // nothing while not open
}
