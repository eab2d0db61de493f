/*
 * Measures the distance between the first two touches and reports it as a ratio to m_startSpread.
 * That distance is taken when the second finger lands, the gesture begins when the ratio leaves
 * the dead band, and it ends when fewer than two fingers remain. reset() clears the values for the
 * next pinch.
 */
#include "platform/ui/controls/PinchGestureRecognizer.h"

#include "platform/core/Clock.h"

#include <QLineF>
#include <cmath>

namespace ui {

namespace {
// With a starting distance of 200, a move to 204 (ratio 1.02) is ignored and one to 212 (1.06)
// begins the gesture.
constexpr double DeadBand = 0.05;
}

double PinchGestureRecognizer::spread() const
{
    if (numberOfTouches() < 2)
        return 0;
    return QLineF(locationOfTouch(0, nullptr), locationOfTouch(1, nullptr)).length();
}

// With a starting distance of 100 and fingers 200 apart the scale is 2. Setting it to 1 makes the
// starting distance 200, so moving on to 300 gives 1.5.
void PinchGestureRecognizer::setScale(double scale)
{
    // Later moves scale relative to the new value.
    if (m_scale > 0 && m_startSpread > 0)
        m_startSpread *= m_scale / scale;
    m_scale = scale;
}

void PinchGestureRecognizer::touchesBegan(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesBegan(touches, event);
    // A finger added once the pinch is under way does not restart the measurement.
    if (numberOfTouches() == 2 && state() == GestureState::Possible) {
        m_startSpread = spread();
        m_scale = 1.0;
    }
    m_lastTime = platform::Clock::monotonic();
}

void PinchGestureRecognizer::touchesMoved(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesMoved(touches, event);
    // Fingers that landed on the same point leave a starting distance of 0, which cannot be
    // divided by.
    if (numberOfTouches() < 2 || m_startSpread <= 0)
        return;
    const double scale = spread() / m_startSpread;
    const double now = platform::Clock::monotonic();
    if (now > m_lastTime)
        m_velocity = (scale - m_scale) / (now - m_lastTime);
    m_lastTime = now;
    if (state() == GestureState::Possible) {
        if (std::fabs(scale - 1.0) < DeadBand)
            return;
        m_scale = scale;
        setState(GestureState::Began);
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        m_scale = scale;
        setState(GestureState::Changed);
    }
}

void PinchGestureRecognizer::touchesEnded(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesEnded(touches, event);
    if (numberOfTouches() >= 2)
        return;
    // A recognised pinch ends as soon as one finger is left, but an undecided one fails only when
    // the last finger lifts, so a second finger may still come back.
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible && numberOfTouches() == 0)
        setState(GestureState::Failed);
}

void PinchGestureRecognizer::touchesCancelled(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesCancelled(touches, event);
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Cancelled);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void PinchGestureRecognizer::reset()
{
    m_startSpread = 0;
    m_scale = 1.0;
    m_velocity = 0;
}

} // namespace ui
