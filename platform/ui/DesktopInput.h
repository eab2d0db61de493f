#pragma once
#include "platform/ui/Geometry.h"
#include "platform/ui/TouchFeed.h"

#include <SDL2/SDL_events.h>
#include <cstdint>

namespace ui {

class ScrollView;
class Window;

// What a desktop user does, turned into the tablet's input for one window:
// the left button is one finger (a double click taps twice, holding still is
// a long press), Ctrl + drag pinches with a second finger mirrored about the
// window centre, the wheel scrolls the scroll view under the pointer (Shift:
// sideways) and Ctrl + wheel zooms it about the pointer; keys and text go to
// the first responder. Fed with SDL events, the SDL window's size and the
// modifier state, so it runs without a display.
class DesktopInput {
public:
    static constexpr double pointsPerNotch = 40;
    static constexpr double zoomPerNotch = 1.1;
    // A scroll ends this long after the last notch; notches this close make one zoom.
    static constexpr double scrollEndDelay = 0.2;
    static constexpr double zoomGroupDelay = 0.3;

    explicit DesktopInput(Window& window);
    ~DesktopInput();
    DesktopInput(const DesktopInput&) = delete;
    DesktopInput& operator=(const DesktopInput&) = delete;

    // `windowSize`: the SDL window in its own pixels; `modifiers`: SDL_Keymod bits.
    void handle(const SDL_Event& event, Size windowSize, uint16_t modifiers);
    // Whether text input should run: only while the keyboard shows.
    static bool wantsTextInput();

    Point toWindowPoint(int x, int y, Size windowSize) const;

private:
    void wheel(const SDL_MouseWheelEvent& event, uint16_t modifiers);
    void scrollBy(ScrollView& view, Point delta);
    void zoomBy(ScrollView& view, double notches, Point pointerInWindow);
    void endScroll();
    void endZoom();
    ScrollView* scrollViewAt(Point windowPoint) const;

    Window& m_window;
    TouchFeed m_feed;
    bool m_mouseDown = false;
    bool m_secondFinger = false;
    Point m_pointer;
    RefPtr<View> m_scrolling; // the scroll view of the running wheel scroll
    RefPtr<View> m_zooming;   // of the running wheel zoom
};

} // namespace ui
