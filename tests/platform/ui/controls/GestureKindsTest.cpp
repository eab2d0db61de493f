#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/LongPressGestureRecognizer.h"
#include "platform/ui/controls/PanGestureRecognizer.h"
#include "platform/ui/controls/SwipeGestureRecognizer.h"
#include "platform/ui/controls/TapGestureRecognizer.h"

#include <gtest/gtest.h>

namespace {

using namespace ui;
using States = std::vector<GestureState>;

class GestureKindsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useTestClock();
        GestureDispatcher::install();
        window = makeRef<Window>(Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        target = makeRef<View>(Rect(0, 0, 768, 1024));
        window->addSubview(target);
        driver = std::make_unique<InputDriver>(*window);
    }
    void TearDown() override { platform::Clock::useRealClock(); }

    template<typename R>
    std::shared_ptr<R> add(States& log)
    {
        auto r = std::make_shared<R>([&log](GestureRecognizer& g) { log.push_back(g.state()); });
        target->addGestureRecognizer(r);
        return r;
    }

    RefPtr<Window> window;
    RefPtr<View> target;
    std::unique_ptr<InputDriver> driver;
};

TEST_F(GestureKindsTest, TapsCountFingersTapsAndMovement)
{
    States single, twice;
    auto tap = add<TapGestureRecognizer>(single);
    auto doubleTap = add<TapGestureRecognizer>(twice);
    doubleTap->numberOfTapsRequired = 2;
    tap->requireGestureRecognizerToFail(doubleTap.get());

    driver->tap(Point(300, 300));
    EXPECT_EQ(single, States { GestureState::Ended }); // reported once the double tap failed at the lift
    EXPECT_TRUE(twice.empty());
    driver->wait(1);

    single.clear();
    driver->tap(Point(300, 300), 2);
    EXPECT_EQ(twice, States { GestureState::Ended });

    single.clear();
    driver->drag(Point(300, 300), Point(360, 300));
    EXPECT_TRUE(single.empty());
    driver->twoFingerSwipe(Point(300, 300), Point(302, 300), 0.1, 2);
    EXPECT_TRUE(single.empty()); // two fingers: not a one-finger tap
}

TEST_F(GestureKindsTest, LongPressBeginsAfterItsDurationAndEndsOnLift)
{
    States log;
    auto press = add<LongPressGestureRecognizer>(log);
    press->minimumPressDuration = 0.5;
    struct Case { double held; States expected; };
    const Case cases[] = {
        { 0.3, {} },
        { 1.0, { GestureState::Began, GestureState::Ended } },
    };
    for (const Case& c : cases) {
        log.clear();
        driver->longPress(Point(200, 200), c.held);
        EXPECT_EQ(log, c.expected) << c.held;
    }
    log.clear();
    driver->drag(Point(200, 200), Point(200, 260), 1.0, 10); // moves away before the time
    EXPECT_TRUE(log.empty());
}

TEST_F(GestureKindsTest, SwipeNeedsItsDirectionSpeedAndAStraightPath)
{
    States log;
    auto swipe = add<SwipeGestureRecognizer>(log);
    swipe->direction = SwipeDirectionLeft;
    struct Case { Point to; double seconds; bool recognised; };
    const Case cases[] = {
        { Point(200, 400), 0.2, true },   // quick, left
        { Point(600, 400), 0.2, false },  // wrong way
        { Point(400, 150), 0.2, false },  // vertical
        { Point(200, 400), 3.0, false },  // too slow: short of the distance when the time is up
    };
    for (const Case& c : cases) {
        log.clear();
        driver->drag(Point(400, 400), c.to, c.seconds, int(c.seconds * 60));
        driver->wait(0.6);
        EXPECT_EQ(!log.empty(), c.recognised) << c.to.x() << "," << c.to.y() << " in " << c.seconds;
        if (c.recognised)
            EXPECT_EQ(swipe->startLocationInView(target.get()), Point(400, 400));
    }
}

TEST_F(GestureKindsTest, APanThatWaitedUntilTheLiftReportsNothing)
{
    States swipes, pans;
    auto swipe = add<SwipeGestureRecognizer>(swipes);
    swipe->direction = SwipeDirectionLeft;
    auto pan = add<PanGestureRecognizer>(pans);
    pan->requireGestureRecognizerToFail(swipe.get());
    // Past the pan's slop, not yet decided for the swipe when the finger lifts.
    driver->drag(Point(400, 400), Point(389, 389), 0.1, 4);
    EXPECT_TRUE(swipes.empty());
    EXPECT_TRUE(pans.empty()); // no end without a beginning
    EXPECT_EQ(pan->state(), GestureState::Possible); // reset for the next touches

    driver->drag(Point(400, 400), Point(400, 300), 0.3, 10); // the swipe fails early: the pan runs
    ASSERT_FALSE(pans.empty());
    EXPECT_EQ(pans.front(), GestureState::Began);
    EXPECT_EQ(pans.back(), GestureState::Ended);
}

// The velocity is the drag's pace, also when its last moves arrive together
// (read in one pass, microseconds apart), as a mouse's do in the window.
TEST_F(GestureKindsTest, APanVelocityIsThePaceNotTheLastStep)
{
    States pans;
    auto pan = add<PanGestureRecognizer>(pans);
    TouchFeed& feed = driver->feed();
    struct Case {
        const char* name;
        int burst; // moves of 10 points at the drag's end, 0.1 ms apart
    } cases[] = { { "steady", 0 }, { "ending in a burst", 3 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 600 points a second: 10 points each 60th of a second.
        Point at(400, 800);
        feed.down(0, at);
        for (int i = 0; i < 12; ++i) {
            driver->wait(InputDriver::stepSeconds);
            at = at - Point(0, 10);
            feed.move(0, at);
        }
        for (int i = 0; i < c.burst; ++i) {
            platform::Clock::advance(0.0001);
            at = at - Point(0, 10);
            feed.move(0, at);
        }
        EXPECT_NEAR(pan->velocityInView(nullptr).y(), -600 - 10 * c.burst * 10, 120);
        feed.up(0);
        driver->wait(0.5);
    }
}

} // namespace
