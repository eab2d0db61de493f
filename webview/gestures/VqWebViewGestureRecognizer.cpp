/*
 * Relays touches to a view held by plain pointer, which may be null and is not owned, while acting
 * as its own gesture delegate so that the answers in the class itself apply.
 */
#include "webview/gestures/VqWebViewGestureRecognizer.h"

#include "platform/ui/View.h"

VqWebViewGestureRecognizer::VqWebViewGestureRecognizer(ui::View* delegateView)
    : m_delegateView(delegateView)
{
    setDelegate(this);
}

void VqWebViewGestureRecognizer::touchesBegan(const ui::TouchList& touches, ui::Event& event)
{
    ui::GestureRecognizer::touchesBegan(touches, event);
    m_touchCancelled = false;
    if (m_delegateView)
        m_delegateView->touchesBegan(touches, event);
}

void VqWebViewGestureRecognizer::touchesMoved(const ui::TouchList& touches, ui::Event& event)
{
    if (m_delegateView)
        m_delegateView->touchesMoved(touches, event);
}

void VqWebViewGestureRecognizer::touchesEnded(const ui::TouchList& touches, ui::Event& event)
{
    ui::GestureRecognizer::touchesEnded(touches, event);
    if (m_delegateView)
        m_delegateView->touchesEnded(touches, event);
}

// Unlike the other phases, a cancellation is not passed to the view; it only sets the flag, which
// the next touchesBegan clears.
void VqWebViewGestureRecognizer::touchesCancelled(const ui::TouchList& touches, ui::Event& event)
{
    ui::GestureRecognizer::touchesCancelled(touches, event);
    m_touchCancelled = true;
}
