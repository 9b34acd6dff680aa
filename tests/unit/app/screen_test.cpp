// The screen globals of the two resolution choices, and the run statistics at the end.
#include <gtest/gtest.h>

#include "app/mainloop.h"
#include "app/startup.h"
#include "base/log.h"
#include "base/options.h"
#include "parts/partstate.h"

// Runs the resolution choices through SetScreenGlobals and compares the end-of-run log text with
// the scene info flag on and off. The results are read back from globals and from captured
// standard output.
TEST(ScreenGlobals, ScaleFactorsOfBothResolutions)
{
    struct Case {
        int choice;
        float width, height, scale;
    };
    // 800/640 and 600/480 are both 1.25. Choices 0 and 7 end up with the same values as choice 1.
    const Case cases[] = {{1, 640, 480, 1.0f}, {2, 800, 600, 1.25f}, {0, 640, 480, 1.0f}, {7, 640, 480, 1.0f}};
    for (const Case& c : cases) {
        SetScreenGlobals(c.choice);
        EXPECT_EQ(screenWidth, c.width) << c.choice;
        EXPECT_EQ(screenHeight, c.height) << c.choice;
        EXPECT_FLOAT_EQ(scaleX, c.scale) << c.choice;
        EXPECT_FLOAT_EQ(scaleY, c.scale) << c.choice;
    }
}

TEST(RunEnd, StatisticsOnlyWithSceneInfo)
{
    LogEnable(true);
    framesRendered = 250;
    CFG_GLB_SHOWSCENEINFO = 1;
    testing::internal::CaptureStdout();
    // 11000 - 1000 is 10000 ms, so 250 frames give 25 fps.
    LogRunEnd(1000, 11000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n\n total time: 10.000s\n frames rendered: 250\n average fps: 25.000\n OK!\n ...\n");

    CFG_GLB_SHOWSCENEINFO = 0;
    testing::internal::CaptureStdout();
    LogRunEnd(1000, 11000);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n\n OK!\n ...\n");
    CFG_GLB_SHOWSCENEINFO = 1;
    LogEnable(false);
}
