/*
 * Answers hit tests outside an overlay with itself and runs a callback when touched, but gives way
 * over the pass-through views.
 */
#include "platform/ui/controls/TouchCatcherView.h"

#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

TouchCatcherView::TouchCatcherView(std::function<void()> onTouch)
    : m_onTouch(std::move(onTouch))
{
    setBackgroundColor(clearColor());
    setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
}

View* TouchCatcherView::hitTest(Point point, Event* event)
{
    View* hit = View::hitTest(point, event);
    if (hit != this)
        return hit;
    for (const RefPtr<View>& view : m_passthrough) {
        // A view that is hidden or in another window can't be what the user is touching here.
        if (!view || view->isHidden() || view->window() != window())
            continue;
        if (view->bounds().contains(view->convertPointFromView(point, this)))
            return nullptr; // the views below get it
    }
    return this;
}

void TouchCatcherView::touchesBegan(const TouchList&, Event&)
{
    // The callback may remove the catcher and drop its last reference.
    RefPtr<View> keep(this);
    if (m_onTouch)
        m_onTouch();
}

View* TouchCatcherView::containerFor(Window* window)
{
    if (!window)
        return nullptr;
    // Checked before view() is called, so that looking for a container doesn't load the
    // controller's view.
    if (ViewController* root = window->rootViewController(); root && root->isViewLoaded())
        return root->view();
    return window;
}

} // namespace ui
