/*
 * Turns finger counts, travel and tap counts into one verdict. touchesBegan gathers the peak
 * finger count and a start point, touchesMoved can only fail the gesture, and touchesEnded judges
 * once the last finger is up. The peak lasts until reset.
 */
#include "platform/ui/controls/TapGestureRecognizer.h"

#include <QLineF>

namespace ui {

void TapGestureRecognizer::touchesBegan(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesBegan(touches, event);
    m_maxTouches = std::max(m_maxTouches, numberOfTouches());
    if (numberOfTouches() > numberOfTouchesRequired) {
        setState(GestureState::Failed);
        return;
    }
    // Taken again whenever more fingers land, so travel counts from the latest touch-down.
    m_start = locationInView(nullptr);
}

void TapGestureRecognizer::touchesMoved(const TouchList&, Event&)
{
    if (QLineF(m_start, locationInView(nullptr)).length() > AllowableMovement)
        setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesEnded(const TouchList& touches, Event& event)
{
    int taps = 0;
    for (const Touch* touch : touches)
        taps = std::max(taps, touch->tapCount());
    GestureRecognizer::touchesEnded(touches, event);
    if (numberOfTouches() > 0 || state() != GestureState::Possible)
        return;
    // With two taps of one finger required, a count of 3 fails, 1 stays undecided and 2 ends the
    // gesture.
    if (m_maxTouches != numberOfTouchesRequired || taps > numberOfTapsRequired) {
        setState(GestureState::Failed);
        return;
    }
    if (taps == numberOfTapsRequired)
        setState(GestureState::Ended);
    // Fewer taps so far: undecided; the lift fails it unless the next tap comes.
}

void TapGestureRecognizer::touchesCancelled(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesCancelled(touches, event);
    setState(GestureState::Failed);
}

void TapGestureRecognizer::reset()
{
    m_maxTouches = 0;
}

} // namespace ui
