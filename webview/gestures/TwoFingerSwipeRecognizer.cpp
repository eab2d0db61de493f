/*
 * Turns the touch stream into a two-finger swipe whose direction is settled when both fingers
 * first agree on one. touchesBegan notes where each touch started and touchesMoved waits in
 * Possible until the two directions match. From then on updateData refreshes the average movement
 * and speed, which touchesEnded weighs to choose between Ended and Cancelled. The start points in
 * m_touchInitPoint and the sign given by m_direction underlie both averages, so the direction has
 * to be right before they are computed.
 */
#include "webview/gestures/TwoFingerSwipeRecognizer.h"

#include "foundation/bus/GlobalController.h"
#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

#include <cmath>

namespace {

// The key under which the one-finger timeout is scheduled, so that a second finger can cancel just
// that call.
const char* const kFailMe = "failMe";

bool isScrollRecognizer(const QString& name)
{
    return name == QLatin1String("UIScrollViewPanGestureRecognizer") || name == QLatin1String("UIScrollViewPinchGestureRecognizer")
        || name == QLatin1String("UIPanGestureRecognizer") || name == QLatin1String("UIScrollViewPagingSwipeGestureRecognizer");
}

const ui::View* rootView()
{
    GlobalController* bus = GlobalController::instance();
    return bus ? bus->theView() : nullptr;
}

} // namespace

TwoFingerSwipeRecognizer::TwoFingerSwipeRecognizer(Action action)
    : ui::GestureRecognizer(std::move(action))
{
    setCancelsTouchesInView(true);
    setDelaysTouchesBegan(true);
    setDelaysTouchesEnded(false);
}

TwoFingerSwipeRecognizer::~TwoFingerSwipeRecognizer()
{
    // The pending timeout captures this, so it is dropped with the object.
    platform::RunLoop::main().cancelPerforms(this);
}

void TwoFingerSwipeRecognizer::reset()
{
    ui::GestureRecognizer::reset();
    m_direction = None;
    m_averageMovement = 0;
    m_averageSpeed = 0;
}

QPointF TwoFingerSwipeRecognizer::location(const ui::Touch* touch) const
{
    return touchLocation(touch, rootView());
}

QPointF TwoFingerSwipeRecognizer::previousLocation(const ui::Touch* touch) const
{
    return touchPreviousLocation(touch, rootView());
}

// The steeper axis wins and must exceed 5 units; y grows downwards. From (0,0) to (6,3) the slope
// is 0.5 and dx is 6, giving Right. An exact diagonal such as (10,10) has slope 1, passes neither
// test and gives None, however long it is.
int TwoFingerSwipeRecognizer::directionFromPoint(QPointF from, QPointF to)
{
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    // A purely vertical move counts as infinitely steep, which avoids dividing by zero; no move at
    // all has slope 0 and ends as None.
    const double slope = dx != 0 ? dy / dx : (dy != 0 ? INFINITY : 0);
    if (std::fabs(slope) > 1 && std::fabs(dy) > 5)
        return dy > 0 ? Down : Up;
    if (std::fabs(slope) < 1 && std::fabs(dx) > 5)
        return dx > 0 ? Right : Left;
    return None;
}

// The latest step decides if it is long enough; otherwise the whole way from the start point does.
// A slow finger moving 2 units an event is thus still recognised at its third step, with 6 units
// in total.
int TwoFingerSwipeRecognizer::directionOfTouch(const ui::Touch* touch) const
{
    const int direction = directionFromPoint(previousLocation(touch), location(touch));
    if (direction != None)
        return direction;
    auto it = m_touchInitPoint.find(touch);
    return it == m_touchInitPoint.end() ? None : directionFromPoint(it->second, location(touch));
}

// Distance travelled in the current direction: positive when going with it, negative when going
// back, and 0 while no direction is set.
float TwoFingerSwipeRecognizer::along(QPointF from, QPointF to) const
{
    switch (m_direction) {
    case Up: return float(from.y() - to.y());
    case Down: return float(to.y() - from.y());
    case Left: return float(from.x() - to.x());
    case Right: return float(to.x() - from.x());
    default: return 0;
    }
}

// The speed is the mean step since the previous event, in units per event; no time is involved.
float TwoFingerSwipeRecognizer::getAverangeSpeedOfTouches(const ui::TouchList& touches) const
{
    if (touches.empty())
        return 0;
    float sum = 0;
    for (const ui::Touch* touch : touches)
        sum += along(previousLocation(touch), location(touch));
    return sum / float(touches.size());
}

float TwoFingerSwipeRecognizer::getAverangeMovementOfTouches(const ui::TouchList& touches) const
{
    if (touches.empty())
        return 0;
    float sum = 0;
    for (const ui::Touch* touch : touches) {
        auto it = m_touchInitPoint.find(touch);
        // A touch without a start point adds no movement but still counts in the average.
        sum += along(it == m_touchInitPoint.end() ? location(touch) : it->second, location(touch));
    }
    return sum / float(touches.size());
}

// A horizontal swipe may turn round. Recognised as Right at x = 100 with the fingers now averaging
// x = 90, the movement is -10, so the direction becomes Left and the movement reads +10. Up and
// Down are never swapped, so there a negative movement stays negative.
void TwoFingerSwipeRecognizer::revaluateLeftRightDirection(const ui::TouchList& touches)
{
    if ((m_direction == Left || m_direction == Right) && getAverangeMovementOfTouches(touches) < 0)
        m_direction = m_direction == Left ? Right : Left;
}

void TwoFingerSwipeRecognizer::updateData(const ui::TouchList& touches)
{
    // Must come first: both averages are signed by m_direction.
    revaluateLeftRightDirection(touches);
    m_averageMovement = getAverangeMovementOfTouches(touches);
    m_averageSpeed = getAverangeSpeedOfTouches(touches);
}

// Acts only on a gesture still undecided, so a late timeout cannot disturb a swipe that has begun.
void TwoFingerSwipeRecognizer::failMe()
{
    if (state() == ui::GestureState::Possible)
        setState(ui::GestureState::Failed);
}

void TwoFingerSwipeRecognizer::failOrCancel()
{
    setState(state() == ui::GestureState::Possible ? ui::GestureState::Failed : ui::GestureState::Cancelled);
}

void TwoFingerSwipeRecognizer::touchesBegan(const ui::TouchList& touches, ui::Event& event)
{
    ui::GestureRecognizer::touchesBegan(touches, event);
    for (const ui::Touch* touch : touches)
        m_touchInitPoint.emplace(touch, location(touch));
    const size_t n = trackedTouches().size();
    if (n >= 3) {
        failOrCancel();
        return;
    }
    for (ui::Touch* touch : touches) {
        for (const auto& other : touch->gestureRecognizers()) {
            // Makes the scroll recognisers already on this touch wait for this one; it must not be
            // made to wait for itself.
            if (other.get() != this && isScrollRecognizer(other->className()))
                other->requireGestureRecognizerToFail(this);
        }
    }
    if (n == 1) {
        std::weak_ptr<ui::GestureRecognizer> weak = weak_from_this();
        platform::RunLoop::main().performAfter(this, kFailMe, oneFingerTimeout, [this, weak] {
            if (!weak.expired())
                failMe();
        });
    } else if (n == 2) {
        platform::RunLoop::main().cancelPerforms(this, kFailMe);
    }
}

void TwoFingerSwipeRecognizer::touchesMoved(const ui::TouchList& touches, ui::Event& event)
{
    ui::GestureRecognizer::touchesMoved(touches, event);
    const ui::TouchList& tracked = trackedTouches();
    const size_t n = tracked.size();
    if (n >= 3) {
        setState(ui::GestureState::Failed);
        return;
    }
    if (n == 1 && state() == ui::GestureState::Possible) {
        if (directionOfTouch(tracked.front()) != None)
            setState(ui::GestureState::Failed);
        return;
    }
    if (n == 2 && state() == ui::GestureState::Possible) {
        const int first = directionOfTouch(tracked[0]);
        const int second = directionOfTouch(tracked[1]);
        // One finger has not moved far enough yet, so stay in Possible and judge again on the next
        // move.
        if (first == None || second == None)
            return;
        if (first != second) {
            setState(ui::GestureState::Failed);
            return;
        }
        m_direction = first;
        // Restart the measurement here, so the distance that got the swipe recognised does not
        // count towards the one needed at the end; the average movement begins at 0.
        for (const ui::Touch* touch : tracked)
            m_touchInitPoint[touch] = location(touch);
        m_averageMovement = getAverangeMovementOfTouches(tracked);
        m_averageSpeed = getAverangeSpeedOfTouches(tracked);
        setState(ui::GestureState::Began);
        return;
    }
    if (state() == ui::GestureState::Began || state() == ui::GestureState::Changed) {
        updateData(tracked);
        setState(ui::GestureState::Changed);
    }
}

void TwoFingerSwipeRecognizer::touchesEnded(const ui::TouchList& touches, ui::Event& event)
{
    // A copy, so the list stays the same through the state changes below.
    const ui::TouchList tracked = trackedTouches();
    const bool moving = state() == ui::GestureState::Began || state() == ui::GestureState::Changed;
    bool fingerDown = false;
    for (const ui::Touch* touch : tracked)
        fingerDown |= touch->phase() != ui::TouchPhase::Ended;
    // One finger lifted while the other is still down keeps the swipe going; the outcome is
    // decided when every tracked touch has ended.
    if (moving && fingerDown) {
        updateData(tracked);
        setState(ui::GestureState::Changed);
    } else if (state() == ui::GestureState::Possible) {
        setState(ui::GestureState::Failed);
    } else if (moving) {
        updateData(tracked);
        const float distance = predefinedDistance == 0 ? 50.0f : predefinedDistance;
        // A fast last step overrides distance: steps of 8 and 4 average 6, so the swipe ends
        // successfully even after 20 units, while -6 cancels it even after 200. At 5 or slower,
        // the movement must exceed the distance.
        if (std::fabs(m_averageSpeed) > 5)
            setState(m_averageSpeed > 0 ? ui::GestureState::Ended : ui::GestureState::Cancelled);
        else
            setState(m_averageMovement > distance ? ui::GestureState::Ended : ui::GestureState::Cancelled);
    }
    // Start points go only now, because updateData above still measures from them.
    for (const ui::Touch* touch : touches)
        m_touchInitPoint.erase(touch);
    ui::GestureRecognizer::touchesEnded(touches, event);
}

void TwoFingerSwipeRecognizer::touchesCancelled(const ui::TouchList& touches, ui::Event& event)
{
    for (const ui::Touch* touch : touches)
        m_touchInitPoint.erase(touch);
    failOrCancel();
    ui::GestureRecognizer::touchesCancelled(touches, event);
}
