/*
 * Passes the engine's field state on to the content view, and asks the wrapper for the field's
 * rectangle. When the keyboard would cover the field, needScroll moves the page up and resetScroll
 * later moves it back. The two share m_needReset, m_offsetY and m_oldScrollPos, so resetScroll
 * does nothing unless needScroll has shifted the page first. Both tell the engine about the new
 * position through setScrollPosition.
 */
#include "webview/view/VqWebView.h"

#include "port/window/WindowCommands.h"
#include "webview/view/TileBackdropScrollView.h"
#include "webview/view/VqWebContentView.h"
#include "webview/view/WebViewWrapper.h"

// The tab's side of the input field overlay: the engine's field state, its
// rectangle, and keeping the field above the keyboard.

namespace {

// The tablet's screen in points, and how much of it the bars leave for the
// page in each orientation.
constexpr double LandscapeWidth = 1024;
constexpr double PortraitWidth = 768;
constexpr double LandscapeVisibleHeight = 650;
constexpr double PortraitVisibleHeight = 940;
// The field's bottom edge ends this far above the keyboard.
constexpr double KeyboardMargin = 60;

} // namespace

void VqWebView::setInputMethodState(const InputMethodRecord& state)
{
    if (!m_webContentView)
        return;
    if (state.active)
        m_webContentView->showKeyboard(state.password != 0, state.multiLine != 0, state.value, state.type, state.inputType,
                                       float(state.fontSize), state.leftPadding, state.fontFamily);
    else
        m_webContentView->hideKeyboard();
}

QRect VqWebView::getInputRect()
{
    return m_webView ? m_webView->inputRect() : QRect();
}

void VqWebView::updateInputRect()
{
    if (m_webView)
        m_webView->updateInputRect();
}

void VqWebView::checkInputRectChange()
{
    if (m_webContentView)
        m_webContentView->checkInputRectChange();
}

void VqWebView::resetInputField()
{
    if (m_webContentView)
        m_webContentView->resetInputField();
}

void VqWebView::noticeKeyboardHide()
{
    if (m_webView)
        m_webView->noticeKeyboardHide();
}

// Hides and at once shows the field again, with the same two calls that bracket a zoom. Without an
// active field nothing happens.
void VqWebView::resetInputFieldForSwitch()
{
    if (m_webContentView && m_webContentView->hasActiveInputField()) {
        m_webContentView->hideInputFieldForZoom();
        m_webContentView->showInputFieldAfterZoom();
    }
}

void VqWebView::needScroll(ui::Size keyboard)
{
    const double s = getCurrentScale();
    if (s == 0 || !m_webView)
        return;
    const QRect r = m_webView->inputRect();
    const QPoint p = m_webView->inputOrigin();
    // The engine gives the field in its own units, so height and origin are multiplied by the
    // zoom: at zoom 2, y 400 and height 20 put the bottom edge at 840 points.
    double bottom = s * r.height() + s * p.y();
    if (m_needReset)
        bottom -= m_offsetY;
    const double left = s * p.x();
    const double w = keyboard.width(), h = keyboard.height();
    // The keyboard's size arrives with its sides swapped in landscape: a size of 352 by 1024 means
    // landscape and a thickness of 352, leaving 650 - 352 = 298 points visible. In portrait, 768
    // by 264 leaves 940 - 264 = 676.
    const bool landscape = int(h) > int(w);
    const double visibleWidth = landscape ? LandscapeWidth : PortraitWidth;
    const double visibleHeight = landscape ? LandscapeVisibleHeight - w : PortraitVisibleHeight - h;
    const double thickness = landscape ? w : h;
    if (left >= 0 && left < visibleWidth && bottom >= 0 && bottom < visibleHeight)
        return;
    const ui::EdgeInsets insets { 0, 0, thickness, 0 };
    m_webScrollView->setContentInset(insets);
    m_webScrollView->setScrollIndicatorInsets(insets);
    // With the bottom edge at 840 and 676 points visible, the page moves by 840 - 676 + 60 = 224
    // points.
    const int shift = int(bottom - visibleHeight + KeyboardMargin);
    if (shift < 0)
        return;
    m_needReset = true;
    m_offsetY = shift;
    m_oldScrollPos = m_webScrollView->contentOffset();
    const ui::Point target(m_oldScrollPos.x(), m_oldScrollPos.y() + shift);
    const bool screenWide = s * r.width() >= (landscape ? LandscapeWidth : PortraitWidth);
    m_webScrollView->setContentOffset(target, !screenWide);
    setScrollPosition(target);
}

// Here fieldWidth is compared with the screen as it stands, so it must already be in points, not
// in engine units as in needScroll.
void VqWebView::resetScroll(ui::Size keyboard, double fieldWidth)
{
    if (!m_needReset)
        return;
    m_webScrollView->setContentInset(ui::EdgeInsets {});
    m_webScrollView->setScrollIndicatorInsets(ui::EdgeInsets {});
    const bool landscape = keyboard.height() > keyboard.width();
    const bool screenWide = fieldWidth >= (landscape ? LandscapeWidth : PortraitWidth);
    m_webScrollView->setContentOffset(m_oldScrollPos, !screenWide);
    setScrollPosition(m_oldScrollPos);
    m_needReset = false;
    m_oldScrollPos = ui::Point(0, 0);
}
