/*
 * Turns touches and keys into engine events sent through the tab's wrapper, and passes the state
 * of the engine's focused field to the content view, which shows or hides the keyboard. needScroll
 * moves the page so that the field clears the keyboard and remembers where it stood; resetScroll
 * puts it back. m_needReset ties the two together, and both report the position they set to the
 * engine through TabZoomScroll.
 */
#include "webview/view/TabInput.h"

#include "webview/view/TabZoomScroll.h"
#include "webview/view/VqWebView.h"

#include "port/window/WindowCommands.h"
#include "webview/view/TileBackdropScrollView.h"
#include "webview/view/VqWebContentView.h"
#include "webview/view/WebViewWrapper.h"

#include <cmath>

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

TabInput::TabInput(VqWebView& tab)
    : m_tab(tab)
{
}

// ---- Pointer and key events ----

int TabInput::eventKindOf(ui::TouchPhase phase)
{
    switch (phase) {
    case ui::TouchPhase::Began: return 1;
    case ui::TouchPhase::Moved: return 32;
    case ui::TouchPhase::Stationary: return 0;
    case ui::TouchPhase::Ended: return 2;
    case ui::TouchPhase::Cancelled: return 39;
    }
    return 0;
}

void TabInput::sendEvent(int kind, ui::Point location, int clicks, int flags)
{
    if (!m_tab.wrapper())
        return;
    // Coordinates are cut toward zero: 10.9 becomes 10 and -0.5 becomes 0.
    m_tab.wrapper()->sendTouchEvent(kind, QPoint(int(std::trunc(location.x())), int(std::trunc(location.y()))), clicks, flags);
}

// TabZoomScroll also calls this with Cancelled at (0, 0) when a drag begins, so the engine gets
// kind 39 for a touch that became a scroll.
void TabInput::handleSingleTouch(ui::TouchPhase phase, ui::Point location, int tapCount)
{
    sendEvent(eventKindOf(phase), location, tapCount, 0);
}

void TabInput::handleDoubleTap(ui::Point location)
{
    // On a zoomed page the double tap is used up here to return to the minimum scale; the engine
    // gets it only when the page already stands at that scale.
    VqWebScrollView* scroll = m_tab.scrollView();
    if (scroll->zoomScale() != scroll->minimumZoomScale()) {
        scroll->setZoomScale(scroll->minimumZoomScale(), true);
        return;
    }
    sendEvent(128, location, 2, 0);
}

void TabInput::handleLongPressGesture(ui::Point location)
{
    // Same kind as a move; the flags value 16 sets it apart, since plain touches go with 0.
    sendEvent(32, location, 1, 16);
}

void TabInput::handleKeyEvent(int key) { m_tab.wrapper()->sendKeyEvent(key); }
void TabInput::insertTextToCore(const QString& text) { m_tab.wrapper()->insertText(text); }

// ---- The input field overlay and keyboard avoidance ----

void TabInput::setInputMethodState(const InputMethodRecord& state)
{
    if (!m_tab.contentView())
        return;
    if (state.active)
        m_tab.contentView()->showKeyboard(state.password != 0, state.multiLine != 0, state.value, state.type, state.inputType,
                                       float(state.fontSize), state.leftPadding, state.fontFamily);
    else
        m_tab.contentView()->hideKeyboard();
}

QRect TabInput::getInputRect()
{
    return m_tab.wrapper() ? m_tab.wrapper()->inputRect() : QRect();
}

void TabInput::updateInputRect()
{
    if (m_tab.wrapper())
        m_tab.wrapper()->updateInputRect();
}

void TabInput::checkInputRectChange()
{
    if (m_tab.contentView())
        m_tab.contentView()->checkInputRectChange();
}

void TabInput::resetInputField()
{
    if (m_tab.contentView())
        m_tab.contentView()->resetInputField();
}

void TabInput::noticeKeyboardHide()
{
    if (m_tab.wrapper())
        m_tab.wrapper()->noticeKeyboardHide();
}

void TabInput::resetInputFieldForSwitch()
{
    // The same hide and show pair that TabZoomScroll puts around a zoom, run back to back.
    if (m_tab.contentView() && m_tab.contentView()->hasActiveInputField()) {
        m_tab.contentView()->hideInputFieldForZoom();
        m_tab.contentView()->showInputFieldAfterZoom();
    }
}

void TabInput::needScroll(ui::Size keyboard)
{
    const double s = m_tab.zoomScroll().getCurrentScale();
    if (s == 0 || !m_tab.wrapper())
        return;
    const QRect r = m_tab.wrapper()->inputRect();
    // The field's origin comes in contents units; what counts is where it
    // stands in the visible part of the page, under the current scroll.
    const QPoint p = m_tab.wrapper()->inputOrigin();
    const ui::Point offset = m_tab.scrollView()->contentOffset();
    double bottom = s * r.height() + s * p.y() - offset.y();
    if (m_needReset)
        bottom -= m_offsetY;
    const double left = s * p.x() - offset.x();
    const double w = keyboard.width(), h = keyboard.height();
    // A keyboard taller than wide means landscape, where its width is the part that covers the
    // page. A 768 x 264 keyboard is portrait and leaves 940 - 264 = 676 points; a 352 x 1024 one
    // is landscape and leaves 650 - 352 = 298.
    const bool landscape = int(h) > int(w);
    const double visibleWidth = landscape ? LandscapeWidth : PortraitWidth;
    const double visibleHeight = landscape ? LandscapeVisibleHeight - w : PortraitVisibleHeight - h;
    const double thickness = landscape ? w : h;
    if (left >= 0 && left < visibleWidth && bottom >= 0 && bottom < visibleHeight)
        return;
    const ui::EdgeInsets insets { 0, 0, thickness, 0 };
    m_tab.scrollView()->setContentInset(insets);
    m_tab.scrollView()->setScrollIndicatorInsets(insets);
    // With 676 points visible and the field's bottom at 700, the shift is 700 - 676 + 60 = 84,
    // which puts the bottom at 616.
    const int shift = int(bottom - visibleHeight + KeyboardMargin);
    if (shift < 0)
        return;
    m_needReset = true;
    m_offsetY = shift;
    // Must be read before the offset is set below, as resetScroll returns to it.
    m_oldScrollPos = m_tab.scrollView()->contentOffset();
    const ui::Point target(m_oldScrollPos.x(), m_oldScrollPos.y() + shift);
    const bool screenWide = s * r.width() >= (landscape ? LandscapeWidth : PortraitWidth);
    m_tab.scrollView()->setContentOffset(target, !screenWide);
    m_tab.zoomScroll().setScrollPosition(target);
}

// Does nothing unless needScroll has shifted the page. fieldWidth is compared with the screen
// width as it is, so it must already be scaled to points, as needScroll does with the engine's
// width.
void TabInput::resetScroll(ui::Size keyboard, double fieldWidth)
{
    if (!m_needReset)
        return;
    m_tab.scrollView()->setContentInset(ui::EdgeInsets {});
    m_tab.scrollView()->setScrollIndicatorInsets(ui::EdgeInsets {});
    const bool landscape = keyboard.height() > keyboard.width();
    const bool screenWide = fieldWidth >= (landscape ? LandscapeWidth : PortraitWidth);
    m_tab.scrollView()->setContentOffset(m_oldScrollPos, !screenWide);
    m_tab.zoomScroll().setScrollPosition(m_oldScrollPos);
    // m_offsetY keeps its last value, so keyboardShift() means something only while
    // isShiftedForKeyboard() is true.
    m_needReset = false;
    m_oldScrollPos = ui::Point(0, 0);
}
