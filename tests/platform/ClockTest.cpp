/*
 * Checks that a simulated clock starts at the two readings given, moves both by the same step, and
 * calls a listener once per advance until it is removed.
 */
#include "platform/core/Clock.h"

#include <gtest/gtest.h>

using platform::Clock;

TEST(Clock, TestClockMovesOnlyWhenAdvancedAndTellsListeners)
{
    Clock::useTestClock(10.0, 500.0);
    int told = 0;
    int id = Clock::addAdvanceListener([&] { ++told; });
    EXPECT_EQ(Clock::monotonic(), 10.0);
    EXPECT_EQ(Clock::now(), 500.0);
    Clock::advance(0.25);
    EXPECT_EQ(Clock::monotonic(), 10.25);
    EXPECT_EQ(Clock::now(), 500.25);
    EXPECT_EQ(told, 1);
    Clock::removeAdvanceListener(id);
    Clock::advance(1);
    EXPECT_EQ(told, 1);
    Clock::useRealClock();
    EXPECT_FALSE(Clock::isTestClock());
}
