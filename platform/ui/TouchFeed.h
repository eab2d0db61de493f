#pragma once
#include <map>

#include "platform/ui/Event.h"

namespace ui {

class Window;

// Turns finger downs, moves and lifts into touch events for one window, with
// the phases, tap counts and timestamps (platform::Clock) the views expect.
// Shared by the synthetic input driver and the presenter. Each call sends one
// event holding every finger that is down; fingers not named are stationary.
class TouchFeed {
public:
    explicit TouchFeed(Window& window);

    void down(int finger, Point windowLocation);
    void move(int finger, Point windowLocation);
    void up(int finger);
    // Several fingers in one event (pinches): moves are applied together.
    void moveMany(const std::map<int, Point>& locations);
    void downMany(const std::map<int, Point>& locations);
    void upMany(const std::vector<int>& fingers);
    // An event in which every finger is stationary (a finger held still).
    void hold();
    // Cancels every finger (the system took the touches away).
    void cancelAll();
    bool isDown(int finger) const { return m_live.count(finger) != 0; }
    size_t fingersDown() const { return m_live.size(); }

    // Taps closer than this in time and distance count up the tap count.
    static constexpr double multiTapInterval = 0.35;
    static constexpr double multiTapDistance = 30.0;

private:
    void send(const std::map<int, TouchPhase>& changes);

    Window& m_window;
    std::map<int, RefPtr<Touch>> m_live;
    double m_lastTapTime = -1e9;
    Point m_lastTapLocation;
    int m_lastTapCount = 0;
    int m_nextId = 1;
};

} // namespace ui
