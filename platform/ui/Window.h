#pragma once
#include <QString>
#include <functional>

#include "platform/ui/Event.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

namespace ui {

class ViewController;

// Takes touch events before the views: the gesture recognisers' arbitration.
// Installed once by the gesture layer. It calls deliver() for the touches the
// views still receive, with the phase they get (Cancelled when a recogniser
// took them over).
class TouchDispatch {
public:
    using Deliver = std::function<void(const TouchList& touches, TouchPhase phase)>;
    virtual ~TouchDispatch() = default;
    virtual void dispatch(Event& event, const Deliver& deliver) = 0;
};

// The root of a view tree on the screen. The key window receives touches and
// typed text; the compositor draws it.
class Window : public View {
public:
    explicit Window(const Rect& frame);
    ~Window() override;

    Window* window() const override { return const_cast<Window*>(this); }

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    static Window* keyWindow();

    ViewController* rootViewController() const { return m_rootViewController.get(); }
    // Adds the controller's view to the window, filling the application frame.
    void setRootViewController(RefPtr<ViewController> controller);

    // Delivers one touch event: hit tests the touches that begin, runs the
    // gesture recognisers, then calls the views' touch handlers.
    virtual void sendEvent(Event& event);
    // Keyboard: to the first responder.
    void sendText(const QString& text);
    void sendKey(Key key);

    // Simulated rotation: asks the root view controller, then turns and
    // resizes its view and posts ApplicationDidChangeStatusBarOrientation-
    // Notification. Returns whether the orientation changed.
    bool rotateTo(InterfaceOrientation orientation);

    static void setTouchDispatch(TouchDispatch* dispatch);
    static TouchDispatch* touchDispatch();

    Responder* nextResponder() const override;

private:
    void deliverToViews(const TouchList& touches, TouchPhase phase, Event& event);
    void layoutRootView(InterfaceOrientation orientation);

    RefPtr<ViewController> m_rootViewController;
};

} // namespace ui
