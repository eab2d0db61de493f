/*
 * Turns a run of size changes into one view-state notice, sent from a zero-delay timer and not
 * from inside the caller.
 */
#include "port/view/ContentSizeNotice.h"

#include "platform/core/ThreadChecks.h"
#include "port/window/CWebView.h"

namespace {

// The content-size notice of the window's view states.
constexpr int kContentSizeNotice = 12;

} // namespace

ContentSizeNotice::ContentSizeNotice(CWebView& window)
    : m_window(window)
{
}

ContentSizeNotice::~ContentSizeNotice() = default;

void ContentSizeNotice::contentsResized()
{
    platform::assertEngineThread();
    if (!m_timer)
        m_timer = std::make_unique<Timer<ContentSizeNotice>>(this, &ContentSizeNotice::fire);
    // A timer already running covers this change too: three changes before it fires give one
    // notice.
    if (!m_timer->isActive())
        m_timer->startOneShot(0);
}

void ContentSizeNotice::fire(Timer<ContentSizeNotice>*)
{
    m_window.notifyViewState(kContentSizeNotice);
}
