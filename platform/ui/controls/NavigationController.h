/*
 * Navigates through a stack of view controllers by push, pop and replacement, with the private
 * show carrying out each change on screen. The stack and the two bars are held by counted
 * references, while the delegate and m_shown are plain pointers.
 */
#pragma once
#include <vector>

#include "platform/ui/Animated.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/NavigationBar.h"
#include "platform/ui/controls/Toolbar.h"

namespace ui {

class NavigationController;

// Both calls receive the controller that is becoming the top, and neither is made when the top
// stays the same or the stack becomes empty. The empty bodies let a delegate override just what it
// needs.
class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void willShowViewController(NavigationController&, ViewController&, bool animated) { }
    virtual void didShowViewController(NavigationController&, ViewController&, bool animated) { }
};

// A stack of controllers under a navigation bar, with a toolbar (hidden by
// default) showing the top controller's toolbar items. Changes of the stack
// are shown at once: will-show, the appearance calls, did-show.
class NavigationController : public ViewController {
public:
    explicit NavigationController(RefPtr<ViewController> root = nullptr);
    ~NavigationController() override;

    NavigationControllerDelegate* delegate() const { return m_delegate; }
    // The delegate is not owned, so it must be unset before it is destroyed.
    void setDelegate(NavigationControllerDelegate* delegate) { m_delegate = delegate; }

    const std::vector<RefPtr<ViewController>>& viewControllers() const { return m_stack; }
    // Ordered from the root to the top; null entries are dropped.
    void setViewControllers(std::vector<RefPtr<ViewController>> controllers, bool animated);
    ViewController* topViewController() const { return m_stack.empty() ? nullptr : m_stack.back().get(); }
    // The modal controller over the top one if there is one, else the top.
    ViewController* visibleViewController() const;

    void pushViewController(RefPtr<ViewController> controller, bool animated);
    // The controller taken off, or null at the root.
    RefPtr<ViewController> popViewControllerAnimated(bool animated);
    // The controllers taken off, in stack order with the former top last; empty when nothing was
    // removed.
    std::vector<RefPtr<ViewController>> popToRootViewControllerAnimated(bool animated);
    std::vector<RefPtr<ViewController>> popToViewController(ViewController* controller, bool animated);

    // Loads the view if need be, since the bars are created with it.
    NavigationBar* navigationBar();
    Toolbar* toolbar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden, Animated animated = Animated::No);
    bool isToolbarHidden() const { return m_toolbarHidden; }
    void setToolbarHidden(bool hidden, Animated animated = Animated::No);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) override;

private:
    // from is the controller that was on top before the stack changed, or null.
    void show(ViewController* from, bool animated);
    void layoutContent();
    void updateBars();
    // adopt and release go in pairs: a controller that leaves the stack must be released, or its
    // item would go on calling this object.
    void adopt(ViewController& controller);
    void release(ViewController& controller);

    NavigationControllerDelegate* m_delegate = nullptr;
    // Root first, top last, with no null entries.
    std::vector<RefPtr<ViewController>> m_stack;
    // Null until loadView, hence the checks in the hidden setters.
    RefPtr<NavigationBar> m_bar;
    RefPtr<Toolbar> m_toolbar;
    // The controller whose view show placed last; null before that or when the stack was emptied.
    ViewController* m_shown = nullptr;
    bool m_barHidden = false;
    bool m_toolbarHidden = true;
    // True from viewDidAppear to viewDidDisappear.
    bool m_appeared = false;
};

} // namespace ui
