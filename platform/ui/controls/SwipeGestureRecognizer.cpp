/*
 * Judges a swipe by its travel since the touches began, with a one-shot timer as the time limit.
 * touchesBegan() stores the start and arms the timer, and touchesMoved() ends or fails the
 * gesture. A swipe that is still possible on lift, cancel or timeout fails.
 */
#include "platform/ui/controls/SwipeGestureRecognizer.h"

#include <cmath>

namespace ui {

SwipeGestureRecognizer::~SwipeGestureRecognizer() { stopTimer(); }

void SwipeGestureRecognizer::stopTimer()
{
    if (m_timer)
        platform::RunLoop::main().cancelTimer(m_timer);
    m_timer = 0;
}

void SwipeGestureRecognizer::touchesBegan(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesBegan(touches, event);
    if (numberOfTouches() > numberOfTouchesRequired) {
        stopTimer();
        setState(GestureState::Failed);
        return;
    }
    m_start = locationInView(nullptr);
    // A later permitted finger moves the start point but keeps the running timer, so the limit
    // counts from the first touch.
    if (m_timer)
        return;
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    m_timer = platform::RunLoop::main().addOneShot(MaximumDuration, [this, weak] {
        if (weak.expired())
            return;
        // The timer has fired, so its id is forgotten before stopTimer() could cancel it.
        m_timer = 0;
        if (state() == GestureState::Possible)
            setState(GestureState::Failed);
    });
}

void SwipeGestureRecognizer::touchesMoved(const TouchList&, Event&)
{
    if (state() != GestureState::Possible || numberOfTouches() != numberOfTouchesRequired)
        return;
    const QPointF d = locationInView(nullptr) - m_start;
    const double ax = std::abs(d.x()), ay = std::abs(d.y());
    const bool horizontal = direction & (SwipeDirectionLeft | SwipeDirectionRight);
    const bool vertical = direction & (SwipeDirectionUp | SwipeDirectionDown);
    unsigned dir = 0;
    double along = 0, across = 0;
    // With both axes permitted the longer travel picks the axis; with one, that axis is measured
    // however the finger moves.
    if (horizontal && (!vertical || ax >= ay)) {
        dir = d.x() >= 0 ? SwipeDirectionRight : SwipeDirectionLeft;
        along = ax;
        across = ay;
    } else {
        dir = d.y() >= 0 ? SwipeDirectionDown : SwipeDirectionUp;
        along = ay;
        across = ax;
    }
    // Both limits must be exceeded: 15 across fails at 20 along (15 > 10) but passes at 40 along
    // (15 <= 20).
    if (across > AllowableDeviation && across > along * 0.5) {
        stopTimer();
        setState(GestureState::Failed);
        return;
    }
    if (along >= MinimumDistance) {
        stopTimer();
        if (!(direction & dir)) {
            setState(GestureState::Failed);
            return;
        }
        m_recognized = dir;
        setState(GestureState::Ended);
    }
}

void SwipeGestureRecognizer::touchesEnded(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesEnded(touches, event);
    if (state() == GestureState::Possible) {
        stopTimer();
        setState(GestureState::Failed);
    }
}

void SwipeGestureRecognizer::touchesCancelled(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesCancelled(touches, event);
    stopTimer();
    if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void SwipeGestureRecognizer::reset()
{
    stopTimer();
    m_recognized = 0;
}

} // namespace ui
