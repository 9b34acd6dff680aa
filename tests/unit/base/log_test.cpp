// The log sinks discard until enabled, then write to standard output and standard error.
#include <gtest/gtest.h>

#include "base/log.h"

TEST(Log, DiscardsUntilEnabled)
{
    // Switched off explicitly, so the result does not depend on what ran earlier.
    LogEnable(false);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LogMessage("\n hidden %d", 1);
    LogWarning("\n hidden %s", "too");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    LogEnable(true);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    LogMessage("\n loading file %s", "xmas.tes");
    LogWarning("\n warn %d", 7);
    // The exact match also shows that the hidden messages were dropped, not kept and printed once
    // the log was enabled.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n loading file xmas.tes");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n warn 7");
    // Leaves the log silent for later tests.
    LogEnable(false);
}
