#pragma once
#include "foundation/thread/EngineEvents.h"

#include <QPoint>
#include <QRect>
#include <QRegion>
#include <memory>

class ChromeClientVq;
class FrameViewState;
class TimerDeferral;
class WebViewScroller;

// The engine window's view state: viewport scales, touch and key state, the
// focused field's rectangles and the per-page objects of the frame view.
// Owned by CWebView; engine thread only.
struct WindowViewState {
    WindowViewState();
    ~WindowViewState();

    // Viewport scales of the page's own viewport request; 0 = none.
    float fixedScale = 0;
    float minimumScale = 0;
    float maximumScale = 0;

    // Touches, in contents coordinates.
    QPoint touchDown;
    int touchPhase = 2; // 0 long press began, 1 moving, 2 idle, 3 a touch move was consumed
    bool touchMoveConsumed = false;
    bool needsTouchEvents = false; // the page has touch listeners
    bool inTouchGesture = false;
    bool doubleTap = false;
    EngineKeyEvent lastKey { 0, 0, 0, 0, 0 };
    bool tallContent = false;

    // The focused field.
    QRect inputRect;
    QRect caretRect;
    QPoint inputPoint;

    // Per page (the tab's page and its companion), owned by their pages.
    FrameViewState* frameView = nullptr;
    FrameViewState* companionFrameView = nullptr;
    ChromeClientVq* chrome = nullptr;
    TimerDeferral* timers = nullptr;
    // The scroll animator, made with the page.
    std::unique_ptr<WebViewScroller> scroller;
};
