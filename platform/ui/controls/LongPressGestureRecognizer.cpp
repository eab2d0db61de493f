/*
 * Turns a held touch into gesture states with a one-shot timer on the main run loop. The timer
 * starts when the required number of fingers is down, and its firing moves the state from Possible
 * to Began. An extra finger, too much movement or an early lift fails the gesture before that;
 * afterwards moves report Changed and a lift reports Ended.
 */
#include "platform/ui/controls/LongPressGestureRecognizer.h"

#include <QLineF>

namespace ui {

LongPressGestureRecognizer::~LongPressGestureRecognizer() { stopTimer(); }

void LongPressGestureRecognizer::stopTimer()
{
    if (m_timer)
        platform::RunLoop::main().cancelTimer(m_timer);
    // Zero means no timer is pending, which makes repeated calls harmless.
    m_timer = 0;
}

void LongPressGestureRecognizer::touchesBegan(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesBegan(touches, event);
    if (numberOfTouches() > numberOfTouchesRequired) {
        stopTimer();
        setState(state() == GestureState::Possible ? GestureState::Failed : GestureState::Cancelled);
        return;
    }
    if (numberOfTouches() < numberOfTouchesRequired || state() != GestureState::Possible)
        return;
    m_start = locationInView(nullptr);
    stopTimer();
    // The timer must not keep the recognizer alive, so the callback checks the weak reference
    // before it touches a member.
    std::weak_ptr<GestureRecognizer> weak = weak_from_this();
    m_timer = platform::RunLoop::main().addOneShot(minimumPressDuration, [this, weak] {
        if (weak.expired())
            return;
        // The timer is spent; clearing its id first keeps stopTimer from cancelling it later.
        m_timer = 0;
        if (state() == GestureState::Possible && numberOfTouches() == numberOfTouchesRequired)
            setState(GestureState::Began);
    });
}

void LongPressGestureRecognizer::touchesMoved(const TouchList&, Event&)
{
    if (state() == GestureState::Possible) {
        // Straight-line distance from the start: with the default of 10, a move by (6, 8) is
        // exactly 10 and still allowed, while (8, 8) is about 11.3 and fails. Once the press has
        // begun, distance no longer matters.
        if (QLineF(m_start, locationInView(nullptr)).length() > allowableMovement) {
            stopTimer();
            setState(GestureState::Failed);
        }
        return;
    }
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Changed);
}

void LongPressGestureRecognizer::touchesEnded(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesEnded(touches, event);
    stopTimer();
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void LongPressGestureRecognizer::touchesCancelled(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesCancelled(touches, event);
    stopTimer();
    setState(state() == GestureState::Possible ? GestureState::Failed : GestureState::Cancelled);
}

void LongPressGestureRecognizer::reset() { stopTimer(); }

} // namespace ui
