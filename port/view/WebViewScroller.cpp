/*
 * Clears the core context's scrolling flag only together with a running timer, so an idle stop()
 * leaves that flag alone.
 */
#include "port/view/WebViewScroller.h"

#include "foundation/thread/CoreThreadContext.h"

WebViewScroller::WebViewScroller()
    : m_timer(this, &WebViewScroller::timerFired)
{
}

WebViewScroller::~WebViewScroller()
{
    m_timer.stop();
}

void WebViewScroller::stop(bool)
{
    if (m_timer.isActive()) {
        m_timer.stop();
        CoreThreadContext::instance().setScrollingFlag(false);
    }
    m_active = false;
}
