// The automation script's reader: commands, key names, frame order and the errors it reports.
#include <gtest/gtest.h>

#include <SDL_keysym.h>

#include "app/script.h"

// Feeds script text to ParseScript and checks either the parsed lines or the error message. The
// first test mixes comments, a blank line, a global switch and commands out of frame order, and
// compares the sorted result field by field. The second gives one faulty script per case and
// expects a message naming the line at fault.
TEST(Script, ReadsCommandsInFrameOrder)
{
    Script script;
    std::string error;
    ASSERT_TRUE(ParseScript("# a run\n"
                            "manual-syncs\n"
                            "300 quit\n"
                            "10 key escape   # leave the logos\n"
                            "10 key q\n"
                            "\n"
                            "20 mouse 100 200 1\n"
                            "21 click 3\n"
                            "22 screenshot menu.png\n"
                            "5 sync 2\n"
                            "6 key f12\n"
                            "7 key kp8\n"
                            "8 key .\n"
                            "9 key 273\n"
                            "11 close\n",
                            &script, &error))
        << error;
    EXPECT_TRUE(script.manualSyncs);
    struct Expected {
        uint32_t frame;
        EScriptAction action;
        int a, b, c;
    };
    // Sorted by frame, with the two commands of frame 10 left in the order of the text: escape
    // before q. The number 273 is taken as a raw key code, which is SDLK_UP.
    const Expected expected[] = {
        {5, SCRIPT_SYNC, 2, 0, 0},         {6, SCRIPT_KEY, SDLK_F12, 0, 0},
        {7, SCRIPT_KEY, SDLK_KP8, 0, 0},   {8, SCRIPT_KEY, SDLK_PERIOD, 0, 0},
        {9, SCRIPT_KEY, SDLK_UP, 0, 0},    {10, SCRIPT_KEY, SDLK_ESCAPE, 0, 0},
        {10, SCRIPT_KEY, SDLK_q, 0, 0},    {11, SCRIPT_CLOSE, 0, 0, 0},
        {20, SCRIPT_MOUSE, 100, 200, 1},   {21, SCRIPT_CLICK, 3, 0, 0},
        {22, SCRIPT_SCREENSHOT, 0, 0, 0},  {300, SCRIPT_QUIT, 0, 0, 0},
    };
    // manual-syncs sets a flag and adds no line, so 12 entries remain. The assertion also keeps
    // the loop below from indexing past the table.
    ASSERT_EQ(script.lines.size(), sizeof expected / sizeof expected[0]);
    for (size_t i = 0; i < script.lines.size(); ++i) {
        const ScriptLine& line = script.lines[i];
        EXPECT_EQ(line.frame, expected[i].frame) << i;
        EXPECT_EQ(line.action, expected[i].action) << i;
        EXPECT_EQ(line.a, expected[i].a) << i;
        EXPECT_EQ(line.b, expected[i].b) << i;
        EXPECT_EQ(line.c, expected[i].c) << i;
    }
    // Index 10 is the screenshot of frame 22 after sorting, although it stood earlier in the text.
    EXPECT_EQ(script.lines[10].file, "menu.png");
}

TEST(Script, ReportsTheLineItCannotRead)
{
    struct Case {
        const char* text;
        const char* error;
    };
    // The second case has a good first line, which shows that the count moves on. A minus sign is
    // refused both as a frame number and as an argument, with different messages.
    const Case cases[] = {
        {"key escape\n", "line 1: frame number expected"},
        {"1 key escape\n2 jump\n", "line 2: unknown command"},
        {"1 key nosuchkey\n", "line 1: unknown key 'nosuchkey'"},
        {"1 key\n", "line 1: wrong number of arguments for 'key'"},
        {"1 mouse 10\n", "line 1: wrong number of arguments for 'mouse'"},
        {"1 mouse 10 -4\n", "line 1: bad number '-4'"},
        {"1 sync 4\n", "line 1: sync flag must be 0..3"},
        {"-1 quit\n", "line 1: frame number expected"},
        {"1 quit now\n", "line 1: wrong number of arguments for 'quit'"},
    };
    for (const Case& c : cases) {
        // Fresh objects for each case, so a message left by the previous one cannot match.
        Script script;
        std::string error;
        EXPECT_FALSE(ParseScript(c.text, &script, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}
