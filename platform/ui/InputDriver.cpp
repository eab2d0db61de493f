// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "platform/ui/InputDriver.h"

#include <cmath>

#include "platform/core/Clock.h"
#include "platform/ui/Window.h"

namespace ui {

InputDriver::InputDriver(Window& window)
    : m_window(window)
    , m_feed(window)
{
}

void InputDriver::wait(double seconds)
{
    auto& loop = platform::RunLoop::main();
    if (seconds > 0 && platform::Clock::isTestClock()) {
        // Move in steps so that each timer sees the time it was due at.
        double left = seconds;
        // A wait of 0.25 s advances by 0.1, 0.1 and 0.05. The small bound keeps a rounding
        // remainder from costing one more step.
        while (left > 1e-9) {
            double dt = std::min(left, 0.1);
            platform::Clock::advance(dt);
            left -= dt;
            // Serving repeats until nothing is left, so work queued by one callback runs before
            // the clock moves again.
            while (loop.serveOnce()) { }
        }
    }
    // With zero seconds, or when the test clock is not in use, the clock is not advanced and only
    // what is ready now gets served.
    while (loop.serveOnce()) { }
}

void InputDriver::tap(Point p, int taps)
{
    for (int i = 0; i < std::max(1, taps); ++i) {
        m_feed.down(0, p);
        wait(0.05);
        m_feed.up(0);
        // A double tap goes down at 0, up at 0.05, down at 0.15 and up at 0.2 s. The last wait of
        // 0 only serves the loop.
        wait(i + 1 < taps ? 0.1 : 0.0);
    }
}

void InputDriver::longPress(Point p, double seconds)
{
    m_feed.down(0, p);
    // Rounding up keeps each step at about 0.1 s or less: 0.25 s gives 3 steps. The minimum of 1
    // keeps the division below valid for a zero duration.
    int steps = std::max(1, int(std::ceil(seconds / 0.1)));
    for (int i = 0; i < steps; ++i) {
        wait(seconds / steps);
        m_feed.hold();
    }
    m_feed.up(0);
    wait(0);
}

void InputDriver::drag(Point from, Point to, double seconds, int steps)
{
    steps = std::max(1, steps);
    m_feed.down(0, from);
    for (int i = 1; i <= steps; ++i) {
        wait(seconds / steps);
        // t ends at 1, so the finger reaches the end point before it lifts.
        double t = double(i) / steps;
        m_feed.move(0, from + (to - from) * t);
    }
    m_feed.up(0);
    wait(0);
}

void InputDriver::pinch(Point c, double d0, double d1, double seconds, int steps)
{
    steps = std::max(1, steps);
    // Each finger sits half the distance from the centre. Going from 100 to 200 in 10 steps, the
    // fifth puts them 75 to either side.
    auto at = [&](double d) {
        return std::map<int, Point> { { 0, c - Point(d / 2, 0) }, { 1, c + Point(d / 2, 0) } };
    };
    m_feed.downMany(at(d0));
    for (int i = 1; i <= steps; ++i) {
        wait(seconds / steps);
        m_feed.moveMany(at(d0 + (d1 - d0) * double(i) / steps));
    }
    m_feed.upMany({ 0, 1 });
    wait(0);
}

void InputDriver::twoFingerSwipe(Point from, Point to, double seconds, int steps)
{
    steps = std::max(1, steps);
    // The given point is the midpoint: the fingers stay 20 to either side of it, 40 apart, so
    // their distance never changes during the swipe.
    const Point gap(20, 0);
    auto at = [&](Point p) { return std::map<int, Point> { { 0, p - gap }, { 1, p + gap } }; };
    m_feed.downMany(at(from));
    for (int i = 1; i <= steps; ++i) {
        wait(seconds / steps);
        m_feed.moveMany(at(from + (to - from) * (double(i) / steps)));
    }
    m_feed.upMany({ 0, 1 });
    wait(0);
}

void InputDriver::typeText(const QString& text)
{
    // Text goes straight to the window, not through the touch feed.
    m_window.sendText(text);
    wait(0);
}

void InputDriver::pressKey(Key key)
{
    m_window.sendKey(key);
    wait(0);
}

} // namespace ui
