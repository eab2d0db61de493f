/*
 * Fits a root view controller's view to the screen and the interface orientation, and routes input
 * for one view tree. A touch event enters at sendEvent(), which binds beginning touches to a view
 * and its recognisers, then passes them through the shared dispatcher or, without one, phase by
 * phase to deliverToViews(). Text and keys skip the tree and go straight to the first responder.
 * The key window and the dispatcher are raw pointers shared by the windows, so nothing here keeps
 * either of them alive.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Application.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/GestureRecognizer.h"

namespace ui {

namespace {
Window* s_keyWindow = nullptr;
// Not owned. While this is null, sendEvent() delivers to the views directly.
TouchDispatch* s_dispatch = nullptr;

double rotationFor(InterfaceOrientation o)
{
    switch (o) {
    case InterfaceOrientation::Portrait: return 0;
    case InterfaceOrientation::PortraitUpsideDown: return M_PI;
    case InterfaceOrientation::LandscapeLeft: return -M_PI / 2;
    case InterfaceOrientation::LandscapeRight: return M_PI / 2;
    }
    return 0;
}
} // namespace

Window::Window(const Rect& frame)
    : View(frame)
{
}

Window::~Window()
{
    Application::shared().removeWindow(this);
    // The raw pointer must not outlast the window, or keyWindow() would hand out a destroyed
    // object.
    if (s_keyWindow == this)
        s_keyWindow = nullptr;
    if (m_rootViewController && m_rootViewController->isViewLoaded())
        m_rootViewController->view()->removeFromSuperview();
}

void Window::makeKeyAndVisible()
{
    makeKeyWindow();
    setHidden(false);
    Application::shared().addWindow(this);
}

void Window::makeKeyWindow() { s_keyWindow = this; }
bool Window::isKeyWindow() const { return s_keyWindow == this; }
Window* Window::keyWindow() { return s_keyWindow; }

void Window::setRootViewController(RefPtr<ViewController> controller)
{
    if (m_rootViewController == controller)
        return;
    // The old view is detached while its controller is still held, since the assignment below may
    // release the last reference to it.
    if (m_rootViewController && m_rootViewController->isViewLoaded())
        m_rootViewController->view()->removeFromSuperview();
    m_rootViewController = std::move(controller);
    if (!m_rootViewController)
        return;
    View* root = m_rootViewController->view();
    // The view is attached and laid out between the two appearance calls, so viewDidAppear() finds
    // it in the window at its final size.
    m_rootViewController->viewWillAppear(false);
    addSubview(RefPtr<View>(root));
    layoutRootView(Application::shared().statusBarOrientation());
    m_rootViewController->viewDidAppear(false);
}

void Window::layoutRootView(InterfaceOrientation orientation)
{
    if (!m_rootViewController || !m_rootViewController->isViewLoaded())
        return;
    View* root = m_rootViewController->view();
    Screen& screen = Screen::mainScreen();
    // Say the screen is 768 by 1024 and the bar 20: portrait gives bounds of 768 by 1004 centred
    // at (384, 522), so the view covers y from 20 to 1024. Landscape gives 1024 by 748, because
    // bounds are measured before the turn and the size must be transposed first.
    Size size = screen.bounds().size();
    double bar = screen.statusBarHeight();
    if (isLandscape(orientation))
        size.transpose();
    AffineTransform turn = rotationTransform(rotationFor(orientation));
    // The status bar sits at the interface's top; the root view fills the rest.
    Point offset = turn.map(Point(0, bar / 2));
    // The half-bar offset is turned together with the view, so the centre moves away from
    // whichever screen edge holds the bar.
    Point center = screen.bounds().center() + offset;
    root->setTransform(turn);
    root->setBounds(Rect(0, 0, size.width(), size.height() - bar));
    root->setCenter(center);
}

bool Window::rotateTo(InterfaceOrientation orientation)
{
    Application& app = Application::shared();
    // Read before it is overwritten below, because the did-rotate call reports the orientation
    // that was left.
    InterfaceOrientation old = app.statusBarOrientation();
    if (orientation == old)
        return false;
    ViewController* root = m_rootViewController.get();
    if (root && !root->shouldAutorotateToInterfaceOrientation(orientation))
        return false;
    // A rotation callback may replace the root controller; this reference keeps the one that was
    // asked alive until its did-rotate call.
    RefPtr<ViewController> keep(root);
    if (root)
        root->willRotateToInterfaceOrientation(orientation, 0.3);
    // Stored before the layout, the did-rotate call and the notification, so code run by them
    // already reads the new orientation. Without a root controller the change still happens and is
    // still announced.
    app.setStatusBarOrientation(orientation);
    layoutRootView(orientation);
    if (root)
        root->didRotateFromInterfaceOrientation(old);
    // The controls that follow the interface (the keyboard) listen for this.
    NotificationCenter::defaultCenter().post(ApplicationDidChangeStatusBarOrientationNotification);
    return true;
}

void Window::sendEvent(Event& event)
{
    // A handler may drop the last other reference to the window while the delivery is still using
    // it.
    RefPtr<Window> keep(this);
    for (Touch* touch : event.touchesForWindow(this)) {
        // A touch is bound to its view when it begins, so later moves reach that view even outside
        // its bounds. A view that is already set is left alone.
        if (touch->phase() != TouchPhase::Began || touch->view())
            continue;
        View* hit = hitTest(touch->locationInView(this), &event);
        touch->setView(hit);
        std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
        // Collects from the innermost view outwards. The list is a snapshot: a recogniser enabled
        // after this point is not in it. A touch that hits nothing gets an empty list.
        for (View* v = hit; v; v = v->superview()) {
            for (auto& r : v->gestureRecognizers()) {
                if (r->isEnabled())
                    recognizers.push_back(r);
            }
        }
        touch->setGestureRecognizers(std::move(recognizers));
    }
    // Refers to the window and the event without owning them, so a dispatcher must not keep it
    // beyond the dispatch() call.
    auto deliver = [this, &event](const TouchList& touches, TouchPhase phase) {
        deliverToViews(touches, phase, event);
    };
    if (s_dispatch) {
        s_dispatch->dispatch(event, deliver);
        return;
    }
    for (TouchPhase phase : { TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled }) {
        TouchList list;
        // The event can carry touches of several windows, so those of the others are filtered out
        // here.
        for (Touch* t : event.touchesWithPhase(phase)) {
            if (t->window() == this)
                list.push_back(t);
        }
        deliverToViews(list, phase, event);
    }
}

// The phase argument picks the handler, not the touch's own phase, which lets a dispatcher report
// a moving touch as cancelled. Touches without a view are skipped. Three touches on a first, a
// second and again the first view make two calls, with two touches and then one.
void Window::deliverToViews(const TouchList& touches, TouchPhase phase, Event& event)
{
    // One call per view with that view's touches, in the order of first appearance.
    std::vector<View*> views;
    for (Touch* t : touches) {
        if (t->view() && std::find(views.begin(), views.end(), t->view()) == views.end())
            views.push_back(t->view());
    }
    for (View* view : views) {
        TouchList mine;
        for (Touch* t : touches) {
            if (t->view() == view)
                mine.push_back(t);
        }
        // The handler may take its view out of the tree and drop the last reference during the
        // call.
        RefPtr<View> keep(view);
        switch (phase) {
        case TouchPhase::Began: view->touchesBegan(mine, event); break;
        case TouchPhase::Moved: view->touchesMoved(mine, event); break;
        case TouchPhase::Ended: view->touchesEnded(mine, event); break;
        case TouchPhase::Cancelled: view->touchesCancelled(mine, event); break;
        case TouchPhase::Stationary: break;
        }
    }
}

void Window::sendText(const QString& text)
{
    if (Responder* r = Responder::firstResponder())
        r->insertText(text);
}

void Window::sendKey(Key key)
{
    // Without a first responder the key is dropped.
    Responder* r = Responder::firstResponder();
    if (!r)
        return;
    if (key == Key::Backspace)
        r->deleteBackward();
    else if (key == Key::Return)
        r->insertText(QStringLiteral("\n"));
    else
        r->keyPressed(key);
}

void Window::setTouchDispatch(TouchDispatch* dispatch) { s_dispatch = dispatch; }
TouchDispatch* Window::touchDispatch() { return s_dispatch; }

Responder* Window::nextResponder() const { return &Application::shared(); }

} // namespace ui
