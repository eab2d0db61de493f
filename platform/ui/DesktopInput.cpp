/*
 * Translates SDL mouse, wheel, key and text events into touches, scrolling, zooming and key input
 * for one window. Mouse positions are mapped to portrait window points, and the last one is kept
 * in m_pointer, where wheel events look for a scroll view. Button events drive the touch feed,
 * while the wheel moves the scroll view directly and reports to its delegate. A run of notches
 * counts as one gesture: the first opens it, each further one restarts a timer on the main run
 * loop, and the timer closes it.
 */
#include "platform/ui/DesktopInput.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/Keyboard.h"
#include "platform/ui/controls/ScrollView.h"

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_mouse.h>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// These name the two delayed calls, so that restarting one timer leaves the other running.
const char* const kEndScroll = "endScroll";
const char* const kEndZoom = "endZoom";

bool keyFor(SDL_Keycode code, Key& key)
{
    switch (code) {
    case SDLK_RETURN: case SDLK_KP_ENTER: key = Key::Return; return true;
    case SDLK_BACKSPACE: key = Key::Backspace; return true;
    case SDLK_TAB: key = Key::Tab; return true;
    case SDLK_ESCAPE: key = Key::Escape; return true;
    case SDLK_LEFT: key = Key::Left; return true;
    case SDLK_RIGHT: key = Key::Right; return true;
    case SDLK_UP: key = Key::Up; return true;
    case SDLK_DOWN: key = Key::Down; return true;
    // For other keys the output is left unset, so callers must check the result before using it.
    default: return false;
    }
}

Point clampedOffset(const ScrollView& view, Point offset)
{
    // Content smaller than the view gives a limit of 0, which also keeps the bounds in the order
    // std::clamp requires. Content 1000 wide in a view 300 wide allows x from 0 to 700.
    const double maxX = std::max(0.0, view.contentSize().width() - view.bounds().width());
    const double maxY = std::max(0.0, view.contentSize().height() - view.bounds().height());
    return Point(std::clamp(offset.x(), 0.0, maxX), std::clamp(offset.y(), 0.0, maxY));
}

} // namespace

DesktopInput::DesktopInput(Window& window)
    : m_window(window)
    , m_feed(window)
{
}

DesktopInput::~DesktopInput()
{
    // The delayed calls capture this, so none may stay queued once the object is gone.
    platform::RunLoop::main().cancelPerforms(this);
}

bool DesktopInput::wantsTextInput()
{
    return Keyboard::shared().isVisible();
}

Point DesktopInput::toWindowPoint(int x, int y, Size windowSize) const
{
    const Screen& screen = Screen::mainScreen();
    const double w = screen.bounds().width(), h = screen.bounds().height();
    // Fractions of the SDL window, which may have another size than the screen; the lower bound of
    // 1 avoids dividing by zero.
    const double sx = double(x) / std::max(1.0, windowSize.width()), sy = double(y) / std::max(1.0, windowSize.height());
    // The picture is turned for landscape; map the mouse back to portrait window points.
    switch (Application::shared().statusBarOrientation()) {
    // With a 768 × 1024 screen and the mouse a quarter across and a quarter down, this gives x =
    // 0.75 × 768 = 576 and y = 0.25 × 1024 = 256.
    case InterfaceOrientation::LandscapeLeft: return Point((1 - sy) * w, sx * h);
    case InterfaceOrientation::LandscapeRight: return Point(sy * w, (1 - sx) * h);
    case InterfaceOrientation::PortraitUpsideDown: return Point((1 - sx) * w, (1 - sy) * h);
    default: return Point(sx * w, sy * h);
    }
}

void DesktopInput::handle(const SDL_Event& e, Size windowSize, uint16_t modifiers)
{
    const Rect bounds = Screen::mainScreen().bounds();
    // Reflects a point through the screen centre: on a 768 × 1024 screen (100, 200) becomes (668,
    // 824).
    auto mirrored = [&](Point p) { return Point(bounds.width() - p.x(), bounds.height() - p.y()); };
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT && !m_mouseDown) {
            const Point p = toWindowPoint(e.button.x, e.button.y, windowSize);
            m_pointer = p;
            m_mouseDown = true;
            // Ctrl is read only at the press, so letting go of it in mid-drag keeps both fingers,
            // and the release lifts the same fingers that went down.
            m_secondFinger = modifiers & KMOD_CTRL;
            if (m_secondFinger)
                m_feed.downMany({ { 0, p }, { 1, mirrored(p) } });
            else
                m_feed.down(0, p);
        }
        break;
    case SDL_MOUSEMOTION: {
        const Point p = toWindowPoint(e.motion.x, e.motion.y, windowSize);
        // Recorded even with no button down, because the wheel acts at this position.
        m_pointer = p;
        if (!m_mouseDown)
            break;
        if (m_secondFinger)
            m_feed.moveMany({ { 0, p }, { 1, mirrored(p) } });
        else
            m_feed.move(0, p);
        break;
    }
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT && m_mouseDown) {
            m_mouseDown = false;
            if (m_secondFinger)
                m_feed.upMany({ 0, 1 });
            else
                m_feed.up(0);
        }
        break;
    case SDL_MOUSEWHEEL:
        wheel(e.wheel, modifiers);
        break;
    case SDL_TEXTINPUT:
        if (wantsTextInput())
            m_window.sendText(QString::fromUtf8(e.text.text));
        break;
    case SDL_KEYDOWN: {
        Key key;
        if (keyFor(e.key.keysym.sym, key))
            m_window.sendKey(key);
        break;
    }
    default:
        break;
    }
}

ScrollView* DesktopInput::scrollViewAt(Point windowPoint) const
{
    View* hit = m_window.hitTest(windowPoint, nullptr);
    // Climbs from the deepest view hit, so the innermost enabled scroll view wins and a disabled
    // one passes the wheel on to those around it.
    for (View* view = hit; view; view = view->superview()) {
        if (auto* scroll = dynamic_cast<ScrollView*>(view); scroll && scroll->isScrollEnabled())
            return scroll;
    }
    return nullptr;
}

void DesktopInput::wheel(const SDL_MouseWheelEvent& event, uint16_t modifiers)
{
    // Away from the user (positive) scrolls up; flipped wheels report it.
    double dx = event.preciseX, dy = event.preciseY;
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED)
        dx = -dx, dy = -dy;
    if (modifiers & KMOD_CTRL) {
        // A running zoom keeps its view even if the pointer has moved off it. The cast holds
        // because only zoomBy fills m_zooming, and always with a ScrollView.
        ScrollView* view = m_zooming ? static_cast<ScrollView*>(m_zooming.get()) : scrollViewAt(m_pointer);
        if (view && dy != 0)
            zoomBy(*view, dy, m_pointer);
        return;
    }
    if (modifiers & KMOD_SHIFT) {
        // Shift turns an ordinary vertical notch sideways; a wheel that already reports sideways
        // movement keeps it.
        if (dx == 0)
            dx = dy;
        dy = 0;
    }
    ScrollView* view = m_scrolling ? static_cast<ScrollView*>(m_scrolling.get()) : scrollViewAt(m_pointer);
    // One notch up (dy = 1) lowers the vertical offset by 40 points.
    if (view)
        scrollBy(*view, Point(-dx * pointsPerNotch, -dy * pointsPerNotch));
}

void DesktopInput::scrollBy(ScrollView& view, Point delta)
{
    if (!m_scrolling) {
        // Only the first notch of a run gets here, so the delegate hears of one drag beginning
        // however many notches follow.
        m_scrolling = RefPtr<View>(&view);
        if (view.delegate())
            view.delegate()->scrollViewWillBeginDragging(view);
    }
    view.setContentOffset(clampedOffset(view, view.contentOffset() + delta));
    // Replacing the pending call puts the end off until 0.2 seconds pass without a notch.
    platform::RunLoop::main().cancelPerforms(this, kEndScroll);
    platform::RunLoop::main().performAfter(this, kEndScroll, scrollEndDelay, [this] { endScroll(); });
}

void DesktopInput::endScroll()
{
    // The view is taken out of the member before the delegate is told, so a scroll started from
    // that callback counts as a new one; the local reference keeps the view alive meanwhile.
    RefPtr<View> view = std::move(m_scrolling);
    auto* scroll = static_cast<ScrollView*>(view.get());
    if (scroll && scroll->delegate())
        scroll->delegate()->scrollViewDidEndDragging(*scroll, false);
}

void DesktopInput::zoomBy(ScrollView& view, double notches, Point pointerInWindow)
{
    View* zoomed = view.delegate() ? view.delegate()->viewForZoomingInScrollView(view) : nullptr;
    // Without a delegate that names a view to zoom, Ctrl + wheel does nothing.
    if (!zoomed)
        return;
    if (!m_zooming) {
        m_zooming = RefPtr<View>(&view);
        view.delegate()->scrollViewWillBeginZooming(view, zoomed);
    }
    const double before = view.zoomScale();
    // Notches multiply: two from scale 1 give 1.1 × 1.1 = 1.21, before the view's limits apply.
    const double scale = std::clamp(before * std::pow(zoomPerNotch, notches), view.minimumZoomScale(), view.maximumZoomScale());
    // The point under the pointer stays under it.
    const Point pointer = view.convertPointFromView(pointerInWindow, nullptr) - view.contentOffset();
    // The anchor is the content point under the pointer at scale 1. With offset 100, pointer 50
    // and scale 1 it is 150; at scale 1.1 the new offset is 165 - 50 = 115. The scale is set
    // before clamping, since the clamp reads the content size.
    const Point anchor = (view.contentOffset() + pointer) / before;
    view.setZoomScale(scale);
    view.setContentOffset(clampedOffset(view, anchor * scale - pointer));
    if (view.delegate())
        view.delegate()->scrollViewDidZoom(view);
    platform::RunLoop::main().cancelPerforms(this, kEndZoom);
    platform::RunLoop::main().performAfter(this, kEndZoom, zoomGroupDelay, [this] { endZoom(); });
}

void DesktopInput::endZoom()
{
    RefPtr<View> view = std::move(m_zooming);
    auto* scroll = static_cast<ScrollView*>(view.get());
    if (!scroll || !scroll->delegate())
        return;
    scroll->delegate()->scrollViewDidEndZooming(*scroll, scroll->delegate()->viewForZoomingInScrollView(*scroll), scroll->zoomScale());
}

} // namespace ui
