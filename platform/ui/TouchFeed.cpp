/*
 * Keeps the fingers that are down in m_live and turns each change to them into one event for the
 * application. The public calls collect the changed fingers with their new phases, and send()
 * marks the rest stationary and delivers the event. Lifted and cancelled fingers leave m_live only
 * after their event has gone out. Each lift also leaves its time, place and tap count behind for
 * the next touch-down to compare with.
 */
#include "platform/ui/TouchFeed.h"

#include <cmath>

#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

namespace ui {

TouchFeed::TouchFeed(Window& window)
    : m_window(window)
{
}

void TouchFeed::down(int finger, Point p) { downMany({ { finger, p } }); }
void TouchFeed::move(int finger, Point p) { moveMany({ { finger, p } }); }
void TouchFeed::up(int finger) { upMany({ finger }); }

void TouchFeed::downMany(const std::map<int, Point>& locations)
{
    double now = platform::Clock::monotonic();
    std::map<int, TouchPhase> changes;
    for (auto& [finger, p] : locations) {
        // A finger that is already down keeps its touch; a second down for it is ignored.
        if (m_live.count(finger))
            continue;
        auto touch = makeRef<Touch>();
        touch->setIdentifier(m_nextId++);
        touch->setWindow(&m_window);
        touch->setPhase(TouchPhase::Began);
        touch->moveTo(p);
        touch->moveTo(p);
        QPointF d = p - m_lastTapLocation;
        // Time runs from the last lift to this touch-down. After a single tap lifted at (100,
        // 100), a touch 0.2 s later at (110, 110) is about 14 points away and gets tap count 2;
        // after 0.5 s it would start again at 1.
        bool again = now - m_lastTapTime <= multiTapInterval && std::hypot(d.x(), d.y()) <= multiTapDistance;
        touch->setTapCount(again ? m_lastTapCount + 1 : 1);
        m_live[finger] = touch;
        changes[finger] = TouchPhase::Began;
    }
    if (!changes.empty())
        send(changes);
}

void TouchFeed::moveMany(const std::map<int, Point>& locations)
{
    std::map<int, TouchPhase> changes;
    for (auto& [finger, p] : locations) {
        auto it = m_live.find(finger);
        if (it == m_live.end())
            continue;
        it->second->moveTo(p);
        changes[finger] = TouchPhase::Moved;
    }
    if (!changes.empty())
        send(changes);
}

void TouchFeed::upMany(const std::vector<int>& fingers)
{
    std::map<int, TouchPhase> changes;
    for (int finger : fingers) {
        if (m_live.count(finger))
            changes[finger] = TouchPhase::Ended;
    }
    if (changes.empty())
        return;
    // Sent while the fingers are still in m_live, since send() builds the event from that map.
    send(changes);
    double now = platform::Clock::monotonic();
    // When several fingers lift together, the one with the highest number is remembered as the
    // last tap.
    for (auto& [finger, phase] : changes) {
        Touch* t = m_live[finger].get();
        m_lastTapTime = now;
        m_lastTapLocation = t->windowLocation();
        m_lastTapCount = t->tapCount();
        m_live.erase(finger);
    }
}

void TouchFeed::hold()
{
    // With no changes named, send() marks every finger stationary.
    if (!m_live.empty())
        send({});
}

void TouchFeed::cancelAll()
{
    std::map<int, TouchPhase> changes;
    for (auto& [finger, t] : m_live)
        changes[finger] = TouchPhase::Cancelled;
    if (changes.empty())
        return;
    send(changes);
    // Unlike a lift, a cancelled touch is not remembered as a tap.
    m_live.clear();
}

void TouchFeed::send(const std::map<int, TouchPhase>& changes)
{
    double now = platform::Clock::monotonic();
    std::vector<RefPtr<Touch>> touches;
    for (auto& [finger, touch] : m_live) {
        auto it = changes.find(finger);
        touch->setPhase(it == changes.end() ? TouchPhase::Stationary : it->second);
        // A stationary finger keeps the time of its last change.
        if (it != changes.end())
            touch->setTimestamp(now);
        touches.push_back(touch);
    }
    Event event(now, std::move(touches));
    Application::shared().sendEvent(event);
}

} // namespace ui
