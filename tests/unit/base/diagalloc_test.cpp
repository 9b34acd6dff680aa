// Allocation with diagnostics: zeroing, null releases and the exhaustion report.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "base/diagalloc.h"
#include "base/log.h"

TEST(DiagAlloc, CallocReturnsZeroedMemory)
{
    // Dirty the heap first so a non-zeroing calloc would show.
    unsigned char* dirty = (unsigned char*)DiagMalloc(4096, "test", 1, "dirty");
    memset(dirty, 0xAB, 4096);
    DiagFree(dirty, "test", 2);
    // 1024 * 4 is 4096 bytes, the size of the block just released, so the heap is likely to hand
    // the dirty memory out again.
    unsigned char* block = (unsigned char*)DiagCalloc(1024, 4, "test", 3, "zeroed");
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(block[i], 0) << i;
    DiagFree(block, "test", 4);
}

TEST(DiagAlloc, NullReleasesAreIgnored)
{
    DiagFree(nullptr, "test", 1);
    DiagDelete(nullptr);
    int* p = nullptr;
    delete p;
    // There is no result to compare; the test passes if none of the releases crashes.
    SUCCEED();
}

// Too large for any heap, yet twice this value is SIZE_MAX - 1, so the calloc request below does
// not wrap to a small size.
static const size_t hugeSize = SIZE_MAX / 2;

TEST(DiagAllocDeathTest, ExhaustionWarnsAndExits1)
{
    // Warnings are discarded until the log is enabled, and the exit checks match their text.
    LogEnable(true);
    // The statement runs in a child process, so its exit does not end the test program. The
    // pattern allows a negative byte count, and the dot in src.main matches the backslash.
    EXPECT_EXIT(DiagMalloc(hugeSize, "src\\main.cpp", 42, "console"), testing::ExitedWithCode(1),
                "\n memory mallocation \\(-?[0-9]+ bytes\\) error: \"console\", file: "
                "src.main.cpp, line: 42");
    EXPECT_EXIT(DiagCalloc(2, hugeSize, "mod.cpp", 7, "MenuFadeTab"), testing::ExitedWithCode(1),
                "\n memory callocation \\(-?[0-9]+ bytes\\) error: \"MenuFadeTab\", file: "
                "mod.cpp, line: 7");
    EXPECT_EXIT(DiagNew(hugeSize, "a.cpp", 9, "cflFile"), testing::ExitedWithCode(1),
                "\n memory new-allocation \\(-?[0-9]+ bytes\\) error: \"cflFile\", file: a.cpp, "
                "line: 9");
}

TEST(DiagAllocDeathTest, PlainNewReportsUnknown)
{
    LogEnable(true);
    // Plain new passes no file or line, so the handler reports "unknown" and -1.
    InstallAllocationFailureHandler();
    EXPECT_EXIT(
        {
            volatile size_t n = hugeSize;
            char* p = new char[n];
            p[0] = 1;
        },
        testing::ExitedWithCode(1),
        "\n memory new-allocation \\(-?[0-9]+ bytes\\) error: \"unknown\", file: unknown, "
        "line: -1");
}
