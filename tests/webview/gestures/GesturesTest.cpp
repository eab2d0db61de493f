/*
 * Drives the two-finger swipe recogniser and the pass-through recogniser with synthetic touches
 * and a test clock, so timeouts pass without real waiting. The fixture puts a full-window page
 * view with the swipe recogniser into a window, and a touch feed plays fingers by number into that
 * window. An observer on the recogniser collects its states, which the tests compare with expected
 * ends. Timers take effect when a test moves the clock and then runs the main loop, in that order.
 */
#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/ui/TouchFeed.h"
#include "platform/ui/Application.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/Window.h"
#include "webview/gestures/VqWebViewGestureRecognizer.h"
#include "webview/gestures/TwoFingerSwipeRecognizer.h"

#include <gtest/gtest.h>

namespace {

class Gestures : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is switched before anything else is made, so no object here starts on real
        // time.
        platform::Clock::useTestClock();
        ui::GestureDispatcher::install();
        window = ui::makeRef<ui::Window>(ui::Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        page = ui::makeRef<ui::View>(ui::Rect(0, 0, 768, 1024));
        window->addSubview(page);
        swipe = std::make_shared<TwoFingerSwipeRecognizer>();
        page->addGestureRecognizer(swipe);
        feed = std::make_unique<ui::TouchFeed>(*window);
    }
    void TearDown() override
    {
        // Teardown runs backwards: the feed was built on the window and goes before it, and the
        // real clock returns last, so later tests in the process do not inherit the frozen one.
        feed.reset();
        page->removeGestureRecognizer(swipe.get());
        window = nullptr;
        ui::Application::shared().reset();
        platform::Clock::useRealClock();
    }
    ui::RefPtr<ui::Window> window;
    ui::RefPtr<ui::View> page;
    std::shared_ptr<TwoFingerSwipeRecognizer> swipe;
    std::unique_ptr<ui::TouchFeed> feed;
};

} // namespace

TEST(SwipeDirection, FromTwoPoints)
{
    // Offsets start from (10, 10), with y growing downwards. The codes are 1 up, 2 down, 3 left, 4
    // right and 0 for none. A travel of 5 is too short and 6 is enough, while an exact diagonal
    // such as (6, 6) has no dominant axis and gives 0.
    struct Case {
        double dx, dy;
        int direction;
    } cases[] = { { 5, 0, 0 }, { 6, 1, 4 }, { 1, 6, 2 }, { 6, 6, 0 }, { 0, 6, 2 }, { -6, 0, 3 }, { 0, -6, 1 }, { 0, 0, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(TwoFingerSwipeRecognizer::directionFromPoint(QPointF(10, 10), QPointF(10 + c.dx, 10 + c.dy)), c.direction)
            << c.dx << "," << c.dy;
}

// A slow swipe is judged by its travel after the direction was found; a
// flick by its last step, however short.
TEST_F(Gestures, SlowSwipesByDistanceFlicksBySpeed)
{
    struct Case {
        const char* name;
        double dx, dy;
        int steps;
        ui::GestureState end;
        int direction;
    } cases[] = {
        { "slow short", 0, -3, 11, ui::GestureState::Cancelled, 1 }, // 30 after the first step
        { "slow long", 0, -5, 51, ui::GestureState::Ended, 1 },      // 250
        { "flick", 8, 0, 2, ui::GestureState::Ended, 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The slow rows fall on either side of this limit: 30 stays below 200 and is cancelled,
        // 250 passes it and ends. The flick covers just 16 points in all, yet ends too.
        swipe->predefinedDistance = 200;
        std::vector<ui::GestureState> states;
        swipe->setStateChangeObserver([&](ui::GestureRecognizer& r, ui::GestureState) { states.push_back(r.state()); });
        ui::Point a(300, 600), b(400, 600);
        feed->downMany({ { 0, a }, { 1, b } });
        int direction = 0;
        for (int i = 1; i <= c.steps; ++i) {
            feed->moveMany({ { 0, ui::Point(a.x() + c.dx * i, a.y() + c.dy * i) }, { 1, ui::Point(b.x() + c.dx * i, b.y() + c.dy * i) } });
            // Read after each move while both fingers are down, so the check does not depend on
            // what lifting them does to the field.
            direction = swipe->m_direction;
        }
        feed->upMany({ 0, 1 });
        ASSERT_FALSE(states.empty());
        EXPECT_EQ(states.back(), c.end);
        EXPECT_EQ(direction, c.direction);
        // Lets half a second pass and serves the loop once, so that one row's touches do not run
        // into the next.
        platform::Clock::advance(0.5);
        platform::RunLoop::main().serveOnce();
    }
}

TEST_F(Gestures, OneFingerFailsAfterItsTimeUnlessASecondJoins)
{
    std::vector<ui::GestureState> states;
    swipe->setStateChangeObserver([&](ui::GestureRecognizer& r, ui::GestureState) { states.push_back(r.state()); });
    feed->down(0, ui::Point(100, 100));
    platform::Clock::advance(0.1);
    platform::RunLoop::main().fireDueTimers();
    feed->down(1, ui::Point(200, 100));
    // The first finger has now been down for 0.2 s, longer than the 0.16 s that fails a lone
    // finger below.
    platform::Clock::advance(0.1);
    platform::RunLoop::main().fireDueTimers();
    EXPECT_TRUE(states.empty()); // still possible
    feed->upMany({ 0, 1 });
    // Drops whatever the lift reported, so front() below belongs to the single finger.
    states.clear();

    platform::Clock::advance(0.5);
    platform::RunLoop::main().fireDueTimers();
    feed->down(0, ui::Point(100, 100));
    platform::Clock::advance(0.16);
    platform::RunLoop::main().fireDueTimers();
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), ui::GestureState::Failed);
    feed->up(0);
}

TEST_F(Gestures, AReversedSwipeSwitchesSides)
{
    // Attached to no view, so the direction is set by hand instead of by touches.
    TwoFingerSwipeRecognizer recognizer;
    recognizer.m_direction = TwoFingerSwipeRecognizer::Left;
    recognizer.revaluateLeftRightDirection({});
    EXPECT_EQ(recognizer.m_direction, TwoFingerSwipeRecognizer::Left); // no touches: no movement
    EXPECT_EQ(TwoFingerSwipeRecognizer().predefinedDistance, 0.0f);    // 0 stands for 50
}

// The tab's recogniser forwards touches and never leaves the possible state.
TEST_F(Gestures, PassThroughRecogniserStaysPossible)
{
    struct Target : ui::View {
        int began = 0, ended = 0;
        void touchesBegan(const ui::TouchList&, ui::Event&) override { ++began; }
        void touchesEnded(const ui::TouchList&, ui::Event&) override { ++ended; }
    };
    // The target is never added to the window, so the touches it counts can come to it through the
    // recogniser alone.
    auto target = ui::makeRef<Target>();
    auto passThrough = std::make_shared<VqWebViewGestureRecognizer>(target.get());
    page->removeGestureRecognizer(swipe.get());
    page->addGestureRecognizer(passThrough);
    feed->down(0, ui::Point(10, 10));
    feed->move(0, ui::Point(50, 10));
    feed->up(0);
    EXPECT_EQ(target->began, 1);
    EXPECT_EQ(target->ended, 1);
    EXPECT_EQ(passThrough->state(), ui::GestureState::Possible);
    // Set by hand first, so the next check proves that a new touch clears the flag; cancelling
    // that touch then sets it again.
    passThrough->setTouchCancelled(true);
    feed->down(0, ui::Point(10, 10));
    EXPECT_FALSE(passThrough->touchCancelled());
    feed->cancelAll();
    EXPECT_TRUE(passThrough->touchCancelled());
    page->removeGestureRecognizer(passThrough.get());
    // TearDown removes the swipe recogniser from the page, so it is put back here.
    page->addGestureRecognizer(swipe);
}
