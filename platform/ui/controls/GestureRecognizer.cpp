// RunLoop first: its "forever" must come before Qt defines the macro of that name.
#include "platform/core/RunLoop.h"

#include "platform/ui/controls/GestureRecognizer.h"

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace ui {

GestureRecognizer::GestureRecognizer(Action action)
{
    if (action)
        addTarget(std::move(action));
}

GestureRecognizer::~GestureRecognizer() = default;

// Ids start at 1 and are not reused, so a stale id passed to removeTarget() removes nothing.
int GestureRecognizer::addTarget(Action action)
{
    const int id = m_nextTargetId++;
    m_targets.emplace_back(id, std::move(action));
    return id;
}

void GestureRecognizer::removeTarget(int id)
{
    std::erase_if(m_targets, [id](const auto& target) { return target.first == id; });
}

// A requirement that is destroyed or disabled no longer holds this recogniser back.
bool GestureRecognizer::isWaitingForFailure() const
{
    return std::any_of(m_mustFail.begin(), m_mustFail.end(), [](const auto& weak) {
        auto other = weak.lock();
        return other && other->isEnabled() && other->state() == GestureState::Possible;
    });
}

void GestureRecognizer::setState(GestureState state)
{
    // Repeating a state is ignored, except Changed, which is reported for each further step of a
    // continuous gesture.
    if (state == m_state && state != GestureState::Changed)
        return;
    // Only the step out of Possible into Began or Ended has to pass the failure requirements and
    // the delegate.
    const bool starts = m_state == GestureState::Possible
        && (state == GestureState::Began || state == GestureState::Ended);
    if (starts) {
        // A recogniser that must wait for another one's failure fails at once
        // when that one has already recognised.
        for (const auto& weak : m_mustFail) {
            auto other = weak.lock();
            if (!other || !other->isEnabled())
                continue;
            const GestureState s = other->state();
            if (s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended) {
                applyState(GestureState::Failed);
                return;
            }
        }
        if (isWaitingForFailure()) {
            // m_state stays Possible while the wish is held, so recognisers that wait for this one
            // go on waiting as well.
            m_pending = state;
            return;
        }
        // The delegate is asked only once no requirement holds the gesture back; for a held one,
        // resolvePendingState() asks later.
        if (m_delegate && !m_delegate->gestureRecognizerShouldBegin(*this)) {
            applyState(GestureState::Failed);
            return;
        }
    }
    if (m_pending && state != GestureState::Failed && state != GestureState::Cancelled) {
        // Still held back: keep the latest wish (a discrete gesture may end
        // while it waits).
        m_pending = state == GestureState::Changed ? *m_pending : state;
        return;
    }
    // Failed and Cancelled are not held back: they discard the waiting wish and apply at once.
    m_pending.reset();
    applyState(state);
}

void GestureRecognizer::resolvePendingState()
{
    if (!m_pending)
        return;
    // One requirement that has recognised is enough to fail this recogniser, even while others are
    // undecided.
    for (const auto& weak : m_mustFail) {
        auto other = weak.lock();
        if (!other || !other->isEnabled())
            continue;
        const GestureState s = other->state();
        if (s == GestureState::Began || s == GestureState::Changed || s == GestureState::Ended) {
            m_pending.reset();
            applyState(GestureState::Failed);
            return;
        }
    }
    if (isWaitingForFailure())
        return;
    // The wish is cleared before the delegate and the targets run; otherwise a setState() call
    // made from them would be taken as still held back.
    const GestureState wish = *m_pending;
    m_pending.reset();
    if (m_delegate && !m_delegate->gestureRecognizerShouldBegin(*this)) {
        applyState(GestureState::Failed);
        return;
    }
    // A discrete gesture that ended while waiting is reported as recognised.
    applyState(wish);
}

// The one place where a change is reported. Failed does not call the targets, and neither does
// Cancelled straight from Possible, since they never heard of a start. The observer runs after the
// targets and gets every change along with the previous state.
void GestureRecognizer::applyState(GestureState state)
{
    const GestureState old = m_state;
    m_state = state;
    if (state == GestureState::Began || state == GestureState::Changed || state == GestureState::Ended
        || (state == GestureState::Cancelled && old != GestureState::Possible))
        sendActions();
    if (m_observer)
        m_observer(*this, old);
}

void GestureRecognizer::sendActions()
{
    // Copy: an action may add or remove targets.
    auto targets = m_targets;
    // A target removed by an earlier one in this round is still called; one added meanwhile waits
    // for the next round.
    for (auto& [id, action] : targets)
        if (action)
            action(*this);
}

void GestureRecognizer::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    // The flag is set before the cancellation, so targets called with Cancelled already see the
    // recogniser as disabled.
    m_enabled = enabled;
    if (!enabled && (m_state == GestureState::Began || m_state == GestureState::Changed))
        setState(GestureState::Cancelled);
}

void GestureRecognizer::requireGestureRecognizerToFail(GestureRecognizer* other)
{
    // Waiting for itself could never resolve, so that request is dropped, as is null.
    if (!other || other == this)
        return;
    for (const auto& weak : m_mustFail)
        if (weak.lock().get() == other)
            return;
    // The weak reference does not keep the other recogniser alive. The other must already be owned
    // by a shared_ptr; if not, the reference is empty and counts as no requirement.
    m_mustFail.push_back(other->weak_from_this());
}

void GestureRecognizer::touchesBegan(const TouchList& touches, Event&)
{
    // Adding a touch twice would give that finger double weight in the centroid and in
    // numberOfTouches().
    for (Touch* touch : touches)
        if (std::find(m_touches.begin(), m_touches.end(), touch) == m_touches.end())
            m_touches.push_back(touch);
}

void GestureRecognizer::touchesMoved(const TouchList&, Event&)
{
}

QPointF GestureRecognizer::locationInView(const View* view) const
{
    if (m_touches.empty())
        return m_lastLocation;
    // The average of the touches: (10, 20) and (30, 40) give (20, 30).
    QPointF sum;
    for (const Touch* touch : m_touches)
        sum += touchLocation(touch, view);
    return sum / double(m_touches.size());
}

QPointF GestureRecognizer::locationOfTouch(int index, const View* view) const
{
    // An index out of range gives the point (0, 0).
    if (index < 0 || index >= int(m_touches.size()))
        return {};
    return touchLocation(m_touches[size_t(index)], view);
}

void GestureRecognizer::touchesEnded(const TouchList& touches, Event&)
{
    // The centroid is saved before the touches are removed, so it still includes the lifting
    // fingers. Two fingers that lift together leave their midpoint; lifting one after the other
    // leaves the position of the last.
    if (!touches.empty())
        rememberLastLocation();
    for (Touch* touch : touches)
        std::erase(m_touches, touch);
}

void GestureRecognizer::touchesCancelled(const TouchList& touches, Event& event)
{
    // The qualified call bypasses a subclass's touchesEnded(), which might otherwise treat a
    // cancelled touch as a completed gesture.
    GestureRecognizer::touchesEnded(touches, event);
}

void GestureRecognizer::rememberLastLocation()
{
    if (!m_touches.empty())
        m_lastLocation = locationInView(nullptr);
}

QPointF GestureRecognizer::touchLocation(const Touch* touch, const View* view)
{
    return touch->locationInView(view);
}

QPointF GestureRecognizer::touchPreviousLocation(const Touch* touch, const View* view)
{
    return touch->previousLocationInView(view);
}

QPointF GestureRecognizer::windowPointToView(QPointF point, const View* view)
{
    return view ? view->convertPointFromView(point, nullptr) : point;
}

QPointF GestureRecognizer::windowVectorToView(QPointF vector, const View* view)
{
    // Converting the vector and the origin and subtracting removes the view's offset. For an
    // unscaled view at (100, 50), the vector (10, 0) becomes (-90, -50) minus (-100, -50), which
    // is (10, 0) again.
    return windowPointToView(vector, view) - windowPointToView(QPointF(), view);
}

QPointF GestureRecognizer::viewVectorToWindow(QPointF vector, const View* view)
{
    if (!view)
        return vector;
    return view->convertPointToView(vector, nullptr) - view->convertPointToView(QPointF(), nullptr);
}

void GestureRecognizer::reset()
{
}

// The touch also leaves the tracked list, so it no longer counts in the centroid.
void GestureRecognizer::ignoreTouch(Touch* touch, Event&)
{
    std::erase(m_touches, touch);
    if (std::find(m_ignored.begin(), m_ignored.end(), touch) == m_ignored.end())
        m_ignored.push_back(touch);
}

bool GestureRecognizer::isIgnoring(const Touch* touch) const
{
    return std::find(m_ignored.begin(), m_ignored.end(), touch) != m_ignored.end();
}

// The state is set directly, so neither the targets nor the observer hear of the return to
// Possible. reset() comes last and lets a subclass clear its own state with the base already
// cleared.
void GestureRecognizer::resetTracking()
{
    m_touches.clear();
    m_ignored.clear();
    m_pending.reset();
    m_state = GestureState::Possible;
    reset();
}

} // namespace ui
