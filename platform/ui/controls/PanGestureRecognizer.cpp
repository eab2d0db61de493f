/*
 * Turns touch moves into a translation and a velocity, both kept in window coordinates and
 * converted when a view asks for them. The translation is the touches' centroid minus m_start, so
 * code that sets a new translation or restarts with other fingers must move m_start along. The
 * touch handlers call the base class before they read the touch count and the state.
 */
#include "platform/ui/controls/PanGestureRecognizer.h"

#include "platform/core/Clock.h"

#include <QLineF>

namespace ui {

void PanGestureRecognizer::restartFromCurrentTouches()
{
    // Finger count changes move the centroid; keep the translation continuous.
    const QPointF centroid = locationInView(nullptr);
    // With m_start at x 100 and a finger at 150 the translation is 50. A second finger at 250
    // moves the centroid to 200, so m_start becomes 150 and the translation stays 50.
    m_start = centroid - m_translation;
    m_samples.clear();
    m_samples.push_back({ platform::Clock::monotonic(), centroid });
}

void PanGestureRecognizer::addVelocitySample(double time, QPointF centroid)
{
    // Moves at 0, 0.04, 0.08, 0.12 and 0.16 s end with the one at 0.04 in front, so the last
    // velocity is measured over 0.12 s. At least two samples stay in the queue, which keeps a slow
    // drag measurable.
    m_samples.push_back({ time, centroid });
    // From the newest sample at least a window old (or the oldest there is).
    while (m_samples.size() > 2 && time - m_samples[1].time >= VelocityWindow)
        m_samples.pop_front();
    const Sample& from = m_samples.front();
    const double span = time - from.time;
    if (span >= MinimumVelocitySpan)
        m_velocity = (centroid - from.centroid) / span;
}

void PanGestureRecognizer::touchesBegan(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesBegan(touches, event);
    if (numberOfTouches() > maximumNumberOfTouches) {
        if (state() == GestureState::Possible)
            setState(GestureState::Failed);
        return;
    }
    restartFromCurrentTouches();
    m_lastTime = platform::Clock::monotonic();
}

void PanGestureRecognizer::touchesMoved(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesMoved(touches, event);
    const QPointF centroid = locationInView(nullptr);
    const double now = platform::Clock::monotonic();
    addVelocitySample(now, centroid);
    m_lastTime = now;
    m_translation = centroid - m_start;

    if (state() == GestureState::Possible) {
        if (numberOfTouches() < minimumNumberOfTouches)
            return;
        // m_translation is already set here, so the first report includes the distance covered
        // within the slop.
        if (QLineF(QPointF(), m_translation).length() < Slop)
            return;
        setState(GestureState::Began);
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchList& touches, Event& event)
{
    // m_lastTime is the time of the last move, or of the last accepted touch down if none
    // followed.
    const double idle = platform::Clock::monotonic() - m_lastTime;
    GestureRecognizer::touchesEnded(touches, event);
    // A finger that rested before lifting has no flick left in it.
    if (idle > 0.1)
        m_velocity = {};
    // Lifting one of several fingers does not end the pan; it goes on from the remaining ones.
    if (numberOfTouches() > 0) {
        restartFromCurrentTouches();
        return;
    }
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Ended);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void PanGestureRecognizer::touchesCancelled(const TouchList& touches, Event& event)
{
    GestureRecognizer::touchesCancelled(touches, event);
    if (state() == GestureState::Began || state() == GestureState::Changed)
        setState(GestureState::Cancelled);
    else if (state() == GestureState::Possible)
        setState(GestureState::Failed);
}

void PanGestureRecognizer::reset()
{
    m_translation = m_velocity = m_start = {};
    m_samples.clear();
}

QPointF PanGestureRecognizer::translationInView(const View* view) const
{
    return windowVectorToView(m_translation, view);
}

void PanGestureRecognizer::setTranslation(QPointF translation, const View* view)
{
    m_translation = viewVectorToWindow(translation, view);
    // The next move computes its translation from m_start, so without this it would undo the value
    // just set.
    m_start = locationInView(nullptr) - m_translation;
}

QPointF PanGestureRecognizer::velocityInView(const View* view) const
{
    return windowVectorToView(m_velocity, view);
}

} // namespace ui
