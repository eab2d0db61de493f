#pragma once
#include <QString>

#include "platform/ui/Responder.h"
#include "platform/ui/TouchFeed.h"

namespace ui {

class Window;

// Synthetic input for tests: taps, long presses, drags, two-finger pinches and
// swipes, typed text. Time moves through the test clock: each step advances
// platform::Clock by its share and serves the main run loop, so timers (hold
// timers, recogniser delays, animations) fire as they would on a device.
class InputDriver {
public:
    explicit InputDriver(Window& window);

    void tap(Point windowLocation, int taps = 1);
    // Finger down, held still for seconds (stationary events every step), up.
    void longPress(Point windowLocation, double seconds = 1.0);
    void drag(Point from, Point to, double seconds = 0.3, int steps = 10);
    // Two fingers about center, their distance going from one value to another.
    void pinch(Point center, double fromDistance, double toDistance, double seconds = 0.3, int steps = 10);
    // Two fingers side by side moving together.
    void twoFingerSwipe(Point from, Point to, double seconds = 0.3, int steps = 10);
    void typeText(const QString& text);
    void pressKey(Key key);

    // Moves the clock and serves what became due.
    void wait(double seconds);
    TouchFeed& feed() { return m_feed; }

    static constexpr double stepSeconds = 1.0 / 60.0;

private:
    Window& m_window;
    TouchFeed m_feed;
};

} // namespace ui
