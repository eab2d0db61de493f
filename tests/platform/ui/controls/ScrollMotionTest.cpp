/*
 * Checks the curves a ScrollMotion computes after a flick or for an animation. A test starts a
 * motion at a given second and samples it at explicit times, so no clock, view or run loop takes
 * part.
 */
#include "platform/ui/controls/ScrollMotion.h"

#include <gtest/gtest.h>

namespace {

using ui::ScrollMotion;

const QRectF wideOpen(-1e6, -1e6, 2e6, 2e6);

TEST(ScrollMotion, AFlickSlowsDownAndComesToRest)
{
    ScrollMotion motion;
    motion.startDeceleration(0, {0, 100}, {0, -1000}, wideOpen, ScrollMotion::NormalDecelerationRate);
    ASSERT_TRUE(motion.isRunning());
    double last = 100;
    double lastStep = 1e9;
    for (double t = 0.05; t < motion.endTime(); t += 0.05) {
        const double y = motion.positionAt(t).y();
        EXPECT_LT(y, last);
        EXPECT_LT(last - y, lastStep); // slower every step
        lastStep = last - y;
        last = y;
    }
    EXPECT_TRUE(motion.finishedAt(motion.endTime()));
    // 1000 pt/s at 0.998 per ms travels about v / -ln(rate per s) = 499 points.
    EXPECT_NEAR(motion.target().y(), 100 - 499.5 * (1 - 10.0 / 1000), 1.0);
}

TEST(ScrollMotion, TheFastRateStopsSooner)
{
    ScrollMotion normal, fast;
    normal.startDeceleration(0, {}, {800, 0}, wideOpen, ScrollMotion::NormalDecelerationRate);
    fast.startDeceleration(0, {}, {800, 0}, wideOpen, ScrollMotion::FastDecelerationRate);
    EXPECT_LT(fast.endTime(), normal.endTime());
    EXPECT_LT(fast.target().x(), normal.target().x());
}

TEST(ScrollMotion, ADecelerationStopsAtTheEdge)
{
    ScrollMotion motion;
    // Free travel would be near 1500 points, but the edge is 150 away and is reached in about 0.05
    // s. Time starts at 10, hence the 11.0 below.
    motion.startDeceleration(10, {0, 50}, {0, 3000}, QRectF(0, 0, 0, 200), ScrollMotion::NormalDecelerationRate);
    EXPECT_DOUBLE_EQ(motion.target().y(), 200);
    EXPECT_DOUBLE_EQ(motion.positionAt(motion.endTime() + 5).y(), 200);
    EXPECT_LT(motion.endTime(), 11.0);
}

TEST(ScrollMotion, ASlowReleaseDoesNotMove)
{
    ScrollMotion motion;
    // The speed is 5 pt/s, too slow to start a glide.
    motion.startDeceleration(0, {5, 5}, {3, -4}, wideOpen, ScrollMotion::NormalDecelerationRate);
    EXPECT_TRUE(motion.finishedAt(0));
    EXPECT_EQ(motion.target(), QPointF(5, 5));
}

TEST(ScrollMotion, AnAnimationEasesOutToItsTarget)
{
    ScrollMotion motion;
    motion.startAnimation(1, {0, 0}, {300, 0}, 0.3);
    EXPECT_GT(motion.positionAt(1.15).x(), 150); // ease-out: past half at half time
    EXPECT_FALSE(motion.finishedAt(1.29));
    EXPECT_TRUE(motion.finishedAt(1.3));
    EXPECT_EQ(motion.positionAt(2), QPointF(300, 0));
}

} // namespace
