// The alpha ramp of the scroller and the menu list: the two ramps the front end builds, and the
// lengths that cannot hold their ramps.
#include <gtest/gtest.h>

#include "base/diagalloc.h"
#include "parts/cscrolltext.h"

struct RampCase {
    int length, fadeIn, fadeOut, alpha;
    std::vector<std::pair<int, int>> entries;  // index, expected alpha
};

TEST(AlphaRamp, FrontEndRampsRiseHoldAndFall)
{
    const RampCase cases[] = {
        // Menu list at 640 x 480: 2.55 per step in and out, full from 100 to 141.
        {242, 100, 100, 255, {{0, 0}, {1, 2}, {2, 5}, {50, 127}, {99, 252}, {100, 255}, {141, 255},
                              {142, 255}, {143, 252}, {191, 130}, {240, 5}, {241, 2}}},
        // Scroller at 640 x 480: 3.984375 per step, full from 64 to 411.
        {476, 64, 64, 255, {{0, 0}, {1, 3}, {32, 127}, {63, 251}, {64, 255}, {411, 255}, {412, 255},
                            {413, 251}, {475, 3}}},
        // Menu list at 800 x 600 and a ramp as long as the table.
        {302, 100, 100, 255, {{99, 252}, {100, 255}, {201, 255}, {202, 255}, {301, 2}}},
        {10, 5, 5, 100, {{0, 0}, {4, 80}, {5, 100}, {9, 20}}},
    };
    for (const RampCase& c : cases) {
        uint8_t* table = BuildAlphaRamp(c.length, c.fadeIn, c.fadeOut, c.alpha);
        ASSERT_NE(table, nullptr) << c.length;
        for (const auto& entry : c.entries)
            EXPECT_EQ(table[entry.first], entry.second) << "length " << c.length << " index " << entry.first;
        DIAG_FREE(table);
    }
}

TEST(AlphaRamp, RampsThatDoNotFitAreRefused)
{
    EXPECT_EQ(BuildAlphaRamp(199, 100, 100, 255), nullptr);
    EXPECT_EQ(BuildAlphaRamp(0, 0, 0, 255), nullptr);
    EXPECT_EQ(BuildAlphaRamp(10, -1, 5, 255), nullptr);
}
