// The screen globals of the two resolution choices.
#include <gtest/gtest.h>

#include "app/startup.h"
#include "parts/partstate.h"

TEST(ScreenGlobals, ScaleFactorsOfBothResolutions)
{
    struct Case {
        int choice;
        float width, height, scale;
    };
    const Case cases[] = {{1, 640, 480, 1.0f}, {2, 800, 600, 1.25f}, {0, 640, 480, 1.0f}, {7, 640, 480, 1.0f}};
    for (const Case& c : cases) {
        SetScreenGlobals(c.choice);
        EXPECT_EQ(screenWidth, c.width) << c.choice;
        EXPECT_EQ(screenHeight, c.height) << c.choice;
        EXPECT_FLOAT_EQ(scaleX, c.scale) << c.choice;
        EXPECT_FLOAT_EQ(scaleY, c.scale) << c.choice;
    }
}
