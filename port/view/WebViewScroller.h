#pragma once
#include "foundation/thread/Timer.h"

class FrameViewState;

// The engine window's scroll animator. Nothing in the system starts it, so
// its timer never runs and it never scrolls; the window stops it before its
// own scrolls, zooms and pictures. Engine thread only.
class WebViewScroller {
public:
    WebViewScroller();
    ~WebViewScroller();

    // When the timer runs: stop it and clear the core context's scrolling
    // flag. Always clears the active flag. The argument is not used.
    void stop(bool = false);
    void clearTarget(FrameViewState* view)
    {
        if (m_target == view)
            m_target = nullptr;
    }
    bool isActive() const { return m_active; }

private:
    void timerFired(Timer<WebViewScroller>*) { }

    FrameViewState* m_target = nullptr; // not owned
    Timer<WebViewScroller> m_timer;
    bool m_active = false;
};
