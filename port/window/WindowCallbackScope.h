#pragma once
#include "port/window/CWebView.h"

// Marks a callback of the window's pages, or a round trip of the window, as
// on the engine thread's stack for as long as the scope lives (see the
// closing rule in CWebView.h). The window outlives the scope: a window
// closed inside it is deleted only on a later turn of the engine loop.
class WindowCallbackScope {
public:
    explicit WindowCallbackScope(CWebView& window)
        : m_window(window)
    {
        m_window.enterCallback();
    }
    ~WindowCallbackScope() { m_window.leaveCallback(); }
    WindowCallbackScope(const WindowCallbackScope&) = delete;
    WindowCallbackScope& operator=(const WindowCallbackScope&) = delete;

private:
    CWebView& m_window;
};
