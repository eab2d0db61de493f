#pragma once
#include "foundation/thread/Timer.h"

#include <memory>

class CWebView;

// Tells the shell that the main frame's contents changed size. The shell
// sizes its scroll range from the size it was told last, and a page keeps
// changing size after its commit and load end (laid out in parts, grown by
// a script, reflowed for a zoom). The changes of one engine turn make one
// notice. Engine thread (the window is made on the main thread, so the
// timer is made at the first change).
class ContentSizeNotice {
public:
    explicit ContentSizeNotice(CWebView& window);
    ~ContentSizeNotice();
    ContentSizeNotice(const ContentSizeNotice&) = delete;
    ContentSizeNotice& operator=(const ContentSizeNotice&) = delete;

    void contentsResized();

private:
    void fire(Timer<ContentSizeNotice>*);

    CWebView& m_window;
    std::unique_ptr<Timer<ContentSizeNotice>> m_timer;
};
