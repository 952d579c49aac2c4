#include <gtest/gtest.h>

#include <chrono>

#include "platform/win32/KvWinKernel.h"

namespace {

// Retry loops rely on Sleep waiting at least the time asked, and on Sleep(0) only yielding.
TEST(KvWinKernel, SleepWaitsAtLeastTheTimeAsked)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    Sleep(0);
    Sleep(30);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
}

}  // namespace
