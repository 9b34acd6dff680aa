// The command line: defaults without arguments, each option, and the bad-usage cases.
#include <gtest/gtest.h>

#include <vector>

#include "app/cmdline.h"

// Takes the options without a program name and puts one in front, because ParseCommandLine is
// handed an argv-style array. The vector is a copy that dies on return. The tests pass string
// literals, so an argument pointer kept in the line stays valid afterwards.
static ECommandAction Parse(std::vector<const char*> args, CommandLine* line)
{
    args.insert(args.begin(), "frostel");
    const char* error = nullptr;
    return ParseCommandLine((int)args.size(), const_cast<char**>(args.data()), line, &error);
}

TEST(CommandLine, DefaultsAreTheShippedRun)
{
    CommandLine line;
    ASSERT_EQ(Parse({}, &line), COMMAND_RUN);
    EXPECT_EQ(line.settings.resolution, 1);
    EXPECT_EQ(line.settings.fullscreen, 1);
    EXPECT_TRUE(line.showDialog);
    EXPECT_STREQ(line.dataPath, "korvex.dat");
    EXPECT_FALSE(line.log);
    EXPECT_FALSE(line.hasSeed);
    EXPECT_EQ(line.scriptPath, nullptr);
}

TEST(CommandLine, Options)
{
    CommandLine line;
    ASSERT_EQ(Parse({"--mode", "800x600", "--window", "--no-dialog", "--data", "other.dat", "--log",
                     "--seed", "42", "--script", "run.txt"},
                    &line),
              COMMAND_RUN);
    EXPECT_EQ(line.settings.resolution, 2);
    EXPECT_EQ(line.settings.fullscreen, 0);
    EXPECT_FALSE(line.showDialog);
    EXPECT_STREQ(line.dataPath, "other.dat");
    EXPECT_TRUE(line.log);
    EXPECT_TRUE(line.hasSeed);
    EXPECT_EQ(line.seed, 42u);
    EXPECT_STREQ(line.scriptPath, "run.txt");

    // The same line is parsed again after the first call left resolution 2 and fullscreen 0, so
    // the two 1s below cannot be leftovers. Of two contradicting options the later one wins.
    ASSERT_EQ(Parse({"--window", "--fullscreen", "--mode", "640x480"}, &line), COMMAND_RUN);
    EXPECT_EQ(line.settings.fullscreen, 1);
    EXPECT_EQ(line.settings.resolution, 1);
    EXPECT_EQ(Parse({"--log", "--help"}, &line), COMMAND_HELP);
    EXPECT_EQ(Parse({"--version"}, &line), COMMAND_VERSION);
}

TEST(CommandLine, BadUsage)
{
    // 99999999999 does not fit 32 bits, whose largest unsigned value is 4294967295. An empty path
    // counts as bad usage, and so does a bare file name without --data.
    const std::vector<std::vector<const char*>> cases = {
        {"--mode", "1024x768"}, {"--mode"},           {"--seed", "abc"}, {"--seed", "-1"},
        {"--seed", "99999999999"}, {"--data", ""},    {"--frobnicate"},  {"korvex.dat"},
    };
    for (const auto& args : cases) {
        CommandLine line;
        EXPECT_EQ(Parse(args, &line), COMMAND_BAD_USAGE) << args[0];
    }
}
