// The screen snow: the field at reset, the drift, and the respawn at the top and left edges.
#include <gtest/gtest.h>

#include <cstdlib>

#include "parts/csnowflake.h"
#include "parts/partstate.h"

class ScreenSnow : public testing::TestWithParam<std::pair<float, float>> {
protected:
    void SetUp() override
    {
        screenWidth = GetParam().first;
        screenHeight = GetParam().second;
        srand(7);
        ResetScreenSnow();
    }
    void TearDown() override
    {
        screenWidth = 640.0f;
        screenHeight = 480.0f;
    }
    // Parks every flake in the middle of the screen without drift.
    static void Park()
    {
        for (CSnowFlake& f : screenSnow) {
            f.x = screenWidth / 2;
            f.y = screenHeight / 2;
            f.dx = f.dy = 0.0f;
        }
    }
};

static void ExpectNewDrift(const CSnowFlake& f)
{
    EXPECT_GE(f.dx, 0.0f);
    EXPECT_LE(f.dx, 1.0f);
    EXPECT_GE(f.dy, 1.5f);
    EXPECT_LE(f.dy, 3.0f);
}

TEST_P(ScreenSnow, ResetSpreadsFlakesOverTheScreen)
{
    for (const CSnowFlake& f : screenSnow) {
        EXPECT_GE(f.x, 0.0f);
        EXPECT_LE(f.x, screenWidth);
        EXPECT_GE(f.y, 0.0f);
        EXPECT_LE(f.y, screenHeight);
        EXPECT_EQ(f.x, (float)(int)f.x);
        ExpectNewDrift(f);
        EXPECT_GE(f.halfWidth, 2.0f);
        EXPECT_LE(f.halfWidth, 6.0f);
        EXPECT_EQ(f.halfWidth, f.halfHeight);
    }
}

TEST_P(ScreenSnow, FlakesDriftAndComeBackAtTheTopThenTheLeftEdge)
{
    Park();
    screenSnow[0].dx = 0.5f;
    screenSnow[0].dy = 2.0f;
    // Three flakes leave: beyond the right edge, below the bottom, above the top.
    screenSnow[3].x = screenWidth + 10.5f;
    screenSnow[5].y = screenHeight + 10.5f;
    screenSnow[8].y = -10.5f;
    screenSnow[9].x = -10.0f;  // exactly on the margin stays
    for (int i : {3, 5, 8}) screenSnow[i].halfWidth = screenSnow[i].halfHeight = 3.0f;

    UpdateScreenSnow();
    EXPECT_FLOAT_EQ(screenSnow[0].x, screenWidth / 2 + 0.5f);
    EXPECT_FLOAT_EQ(screenSnow[0].y, screenHeight / 2 + 2.0f);
    EXPECT_EQ(screenSnow[9].x, -10.0f);
    for (int i : {3, 8}) {  // first and third respawn: the top edge
        EXPECT_EQ(screenSnow[i].y, -10.0f) << i;
        EXPECT_GE(screenSnow[i].x, -10.0f) << i;
        EXPECT_LE(screenSnow[i].x, screenWidth) << i;
    }
    EXPECT_GE(screenSnow[5].x, -20.0f);  // second: the left edge
    EXPECT_LE(screenSnow[5].x, 0.0f);
    EXPECT_GE(screenSnow[5].y, 0.0f);
    EXPECT_LE(screenSnow[5].y, screenHeight);
    for (int i : {3, 5, 8}) {
        ExpectNewDrift(screenSnow[i]);
        EXPECT_EQ(screenSnow[i].halfWidth, 3.0f) << "the size is kept";
    }
}

TEST_P(ScreenSnow, FlakeRespawnedFarLeftIsRespawnedAgain)
{
    // Find a seed whose left-edge respawn lands far enough out that its drift cannot bring it in.
    bool found = false;
    for (unsigned seed = 1; seed < 1000 && !found; ++seed) {
        Park();
        screenSnow[0].y = screenSnow[1].y = -11.0f;
        srand(seed);
        UpdateScreenSnow();
        found = screenSnow[1].x + screenSnow[1].dx < -10.0f;
    }
    ASSERT_TRUE(found);
    UpdateScreenSnow();
    EXPECT_EQ(screenSnow[1].y, -10.0f) << "the only respawn of this update goes to the top";
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenSnow,
                         testing::Values(std::make_pair(640.0f, 480.0f), std::make_pair(800.0f, 600.0f)));
