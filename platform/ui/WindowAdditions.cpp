// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "platform/ui/WindowAdditions.h"

#include "platform/ui/NotificationCenter.h"

namespace ui {

WindowAdditions::~WindowAdditions() { stopHold(); }

// The base class delivers first, then the hold is updated from this window's touches. A count
// other than one, zero included, ends the hold.
void WindowAdditions::sendEvent(Event& event)
{
    // Kept for the whole delivery: a view may drop its touches meanwhile.
    TouchList touches = event.touchesForWindow(this);
    std::vector<RefPtr<Touch>> held(touches.begin(), touches.end());
    Window::sendEvent(event);
    if (touches.size() != 1) {
        stopHold();
        return;
    }
    Touch* touch = touches.front();
    switch (touch->phase()) {
    case TouchPhase::Began: {
        // The starting point is saved now because the notification reports it after the delay.
        m_tapLocation = touch->locationInView(this);
        stopHold();
        // The callback owns a reference, so the window stays alive until the timer fires or is
        // cancelled.
        RefPtr<WindowAdditions> self(this);
        m_holdTimer = platform::RunLoop::main().addOneShot(holdSeconds, [self] { self->tapAndHoldAction(); });
        break;
    }
    case TouchPhase::Stationary:
        break;
    default:
        stopHold();
        break;
    }
}

void WindowAdditions::stopHold()
{
    // Zero means no timer is pending, so repeated calls do no harm.
    if (m_holdTimer)
        platform::RunLoop::main().cancelTimer(m_holdTimer);
    m_holdTimer = 0;
}

void WindowAdditions::tapAndHoldAction()
{
    // The one-shot has fired, so its id is cleared before observers run and a later stopHold() has
    // nothing to cancel.
    m_holdTimer = 0;
    QVariantMap where { { QStringLiteral("x"), float(m_tapLocation.x()) }, { QStringLiteral("y"), float(m_tapLocation.y()) } };
    NotificationCenter::defaultCenter().post(TapAndHoldNotification, where, {}, this);
}

} // namespace ui
