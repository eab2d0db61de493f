#include "tests/port/PortTestSupport.h"

#include "platform/core/Clock.h"
#include "port/view/FirstLayoutHold.h"

#include <gtest/gtest.h>

using namespace porttest;

namespace {

// Deliveries held by a new document go on once, at its first layout or when
// the wait's cap has passed; nothing is held before a commit or after the end.
TEST(FirstLayoutHold, HeldDeliveriesGoOnOnceAtTheFirstLayoutOrTheCap)
{
    const struct {
        const char* label;
        bool byLayout;
    } cases[] = { { "first layout", true }, { "cap", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        platform::Clock::useTestClock();
        int wentOn = 0;
        bool heldBefore = true, heldAfter = true, heldMeanwhile = false;
        int earlyGoOn = -1;
        onEngine([&] {
            FirstLayoutHold hold;
            heldBefore = hold.hold([&] { ++wentOn; });
            hold.committed();
            heldMeanwhile = hold.hold([&] { ++wentOn; });
            platform::Clock::advance(FirstLayoutHold::kLongestSeconds / 2);
            QCoreApplication::processEvents();
            earlyGoOn = wentOn;
            if (c.byLayout) {
                hold.laidOut();
            } else {
                platform::Clock::advance(FirstLayoutHold::kLongestSeconds);
                serveEngineUntil([&] { return wentOn > 0; }, 2000);
            }
            heldAfter = hold.hold([&] { ++wentOn; });
            hold.laidOut();
        });
        platform::Clock::useRealClock();
        EXPECT_FALSE(heldBefore);
        EXPECT_TRUE(heldMeanwhile);
        EXPECT_EQ(earlyGoOn, 0);
        EXPECT_FALSE(heldAfter);
        EXPECT_EQ(wentOn, 1);
    }
}

} // namespace
