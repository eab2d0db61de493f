#include "tests/port/PortTestSupport.h"

#include "platform/core/Clock.h"
#include "port/view/FirstLayoutHold.h"

#include <gtest/gtest.h>
#include <vector>

using namespace porttest;

namespace {

// Deliveries held by a new document go on once, when it has been laid out
// and the shell's zoom has come (either first), or when the cap has passed;
// a layout alone (a paint before the zoom) keeps them waiting. Nothing is
// held before a commit or after the end.
TEST(FirstLayoutHold, HeldDeliveriesGoOnOnceLaidOutAtTheZoomOrAtTheCap)
{
    const struct {
        const char* label;
        const char* steps; // l: first layout, z: the shell's zoom, c: the cap passes;
                           // they go on at the last step only
    } cases[] = {
        { "layout, then zoom", "lz" },
        { "zoom, then layout", "zl" },
        { "layout alone", "lc" },
        { "nothing", "c" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        platform::Clock::useTestClock();
        bool heldBefore = true, heldMeanwhile = false, heldAfter = true;
        int wentOn = 0;
        std::vector<int> wentOnBySteps;
        onEngine([&] {
            FirstLayoutHold hold;
            heldBefore = hold.hold([&] { ++wentOn; });
            hold.committed();
            heldMeanwhile = hold.hold([&] { ++wentOn; });
            for (const char* step = c.steps; *step; ++step) {
                if (*step == 'l') {
                    hold.laidOut();
                } else if (*step == 'z') {
                    hold.zoomed();
                } else {
                    platform::Clock::advance(FirstLayoutHold::kLongestSeconds / 2);
                    QCoreApplication::processEvents();
                    wentOnBySteps.push_back(wentOn); // half the cap: still held
                    platform::Clock::advance(FirstLayoutHold::kLongestSeconds);
                    serveEngineUntil([&] { return wentOn > 0; }, 2000);
                }
                wentOnBySteps.push_back(wentOn);
            }
            heldAfter = hold.hold([&] { ++wentOn; });
        });
        platform::Clock::useRealClock();
        EXPECT_FALSE(heldBefore);
        EXPECT_TRUE(heldMeanwhile);
        EXPECT_FALSE(heldAfter);
        EXPECT_EQ(wentOn, 1);
        // Counted after each step (a cap step also counts at its half).
        const size_t last = wentOnBySteps.size() - 1;
        for (size_t i = 0; i < last; ++i)
            EXPECT_EQ(wentOnBySteps[i], 0) << "after count " << i;
        EXPECT_EQ(wentOnBySteps[last], 1);
    }
}

} // namespace
