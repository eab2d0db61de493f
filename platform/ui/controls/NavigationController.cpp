/*
 * Shows the top of a controller stack between a navigation bar and a toolbar. Every change edits
 * m_stack first and then calls show with the former top, which swaps the views, makes the
 * appearance and delegate calls and refreshes the bars. adopt ties a controller and its item to
 * this object, and release undoes that. Until the view is loaded only the stack changes; loadView
 * then puts up whatever is on top. m_appeared decides whether appearance calls are passed on
 * during a change.
 */
#include "platform/ui/controls/NavigationController.h"

#include "platform/ui/Screen.h"
#include "platform/ui/controls/NavigationItem.h"

#include <QDebug>
#include <algorithm>

namespace ui {

NavigationController::NavigationController(RefPtr<ViewController> root)
{
    if (root) {
        adopt(*root);
        m_stack.push_back(std::move(root));
    }
}

NavigationController::~NavigationController()
{
    // Others may still hold these controllers, so their back pointers and the observers that
    // capture this must go before this object does.
    for (auto& c : m_stack)
        release(*c);
}

void NavigationController::adopt(ViewController& controller)
{
    controller.setNavigationController(this);
    // The top is compared when the item changes, not now, because this controller may be covered
    // or uncovered later.
    navigationItemOf(controller).setChangeObserver([this, c = &controller] {
        if (c == topViewController())
            updateBars();
    });
}

void NavigationController::release(ViewController& controller)
{
    // Another navigation controller may have taken this controller over since; its pointer is then
    // left alone.
    if (controller.navigationController() == this)
        controller.setNavigationController(nullptr);
    NavigationItem& item = navigationItemOf(controller);
    item.setChangeObserver(nullptr);
    // updateBars put these observers on the buttons, and they capture this too.
    for (BarButtonItem* button : { item.leftBarButtonItem(), item.rightBarButtonItem() })
        if (button)
            button->setChangeObserver(nullptr);
}

ViewController* NavigationController::visibleViewController() const
{
    ViewController* top = topViewController();
    return top && top->modalViewController() ? top->modalViewController() : top;
}

NavigationBar* NavigationController::navigationBar()
{
    // Called for its effect: the bars exist only once loadView has run.
    view();
    return m_bar.get();
}

Toolbar* NavigationController::toolbar()
{
    view();
    return m_toolbar.get();
}

void NavigationController::loadView()
{
    auto root = makeRef<View>(Screen::mainScreen().applicationFrame());
    root->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    root->setClipsToBounds(true);
    m_bar = makeRef<NavigationBar>(Rect(0, 0, root->bounds().width(), NavigationBar::Height));
    m_bar->setAutoresizingMask(AutoresizingFlexibleWidth);
    m_toolbar = makeRef<Toolbar>(Rect(0, root->bounds().height() - Toolbar::Height, root->bounds().width(), Toolbar::Height));
    m_toolbar->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
    // The hidden flags may have been set before there were bars to apply them to.
    m_toolbar->setHidden(m_toolbarHidden);
    m_bar->setHidden(m_barHidden);
    root->addSubview(m_bar);
    root->addSubview(m_toolbar);
    setView(root);
    // Has to follow setView, since show places no content while the view is not loaded.
    show(nullptr, false);
}

void NavigationController::layoutContent()
{
    if (!isViewLoaded() || !m_shown)
        return;
    const Rect b = view()->bounds();
    const double top = m_barHidden ? 0 : NavigationBar::Height;
    const double bottom = m_toolbarHidden ? 0 : Toolbar::Height;
    // The content fills what the visible bars leave: in a 320 x 460 view with the 44-high
    // navigation bar and no toolbar it gets (0, 44, 320, 416). The height never goes below zero.
    m_shown->view()->setFrame(Rect(0, top, b.width(), std::max(0.0, b.height() - top - bottom)));
}

void NavigationController::updateBars()
{
    if (!isViewLoaded())
        return;
    ViewController* top = topViewController();
    if (!top) {
        m_bar->showItems(nullptr, {}, false, {});
        m_toolbar->setItems({});
        return;
    }
    NavigationItem& item = navigationItemOf(*top);
    // A button that changes its title or state is shown anew.
    for (BarButtonItem* button : { item.leftBarButtonItem(), item.rightBarButtonItem() })
        if (button)
            button->setChangeObserver([this] { updateBars(); });
    QString backTitle;
    if (m_stack.size() > 1) {
        ViewController& below = *m_stack[m_stack.size() - 2];
        // The item's title wins over the controller's; if both are empty the bar writes "Back".
        backTitle = navigationItemOf(below).title().isEmpty() ? below.title() : navigationItemOf(below).title();
    }
    m_bar->showItems(&item, backTitle, m_stack.size() > 1, [this] { popViewControllerAnimated(true); });
    // Must come after showItems, which has just set the label from the item's empty title.
    if (item.title().isEmpty())
        m_bar->titleLabel()->setText(top->title());
    m_toolbar->setItems(item.toolbarItems());
}

// Expects m_stack to hold the new state already, with from as the former top. If the top is
// unchanged only the bars are refreshed, which is enough when, say, a controller was slipped in
// below it and a back button is now due.
void NavigationController::show(ViewController* from, bool animated)
{
    // The delegate and appearance callbacks below run outside code that may drop the last
    // reference to this object or to from.
    RefPtr<NavigationController> keep(this);
    ViewController* to = topViewController();
    if (!isViewLoaded() || from == to) {
        updateBars();
        return;
    }
    RefPtr<ViewController> keepFrom(from);
    if (to && m_delegate)
        m_delegate->willShowViewController(*this, *to, animated);
    // Read once, so the will and did calls stay paired even if a callback changes m_appeared.
    const bool onScreen = m_appeared;
    if (from && onScreen)
        from->viewWillDisappear(animated);
    if (to) {
        if (onScreen)
            to->viewWillAppear(animated);
        // Index 0 puts the content behind both bars.
        view()->insertSubview(RefPtr<View>(to->view()), 0);
    }
    // The old view is removed only if it is still in this view; a callback may have moved it
    // elsewhere.
    if (from && from->isViewLoaded() && from->view()->superview() == view())
        from->view()->removeFromSuperview();
    // layoutContent sizes m_shown, so it must be set first.
    m_shown = to;
    layoutContent();
    updateBars();
    if (from && onScreen)
        from->viewDidDisappear(animated);
    if (to && onScreen)
        to->viewDidAppear(animated);
    if (to && m_delegate)
        m_delegate->didShowViewController(*this, *to, animated);
}

void NavigationController::pushViewController(RefPtr<ViewController> controller, bool animated)
{
    if (!controller || std::find(m_stack.begin(), m_stack.end(), controller) != m_stack.end()) {
        qWarning("NavigationController: a controller can be pushed once and must not be null");
        return;
    }
    ViewController* from = topViewController();
    // Has to come before the move below, which empties controller.
    adopt(*controller);
    m_stack.push_back(std::move(controller));
    show(from, animated);
}

RefPtr<ViewController> NavigationController::popViewControllerAnimated(bool animated)
{
    // The root is never popped; with one controller or none the call does nothing.
    if (m_stack.size() < 2)
        return nullptr;
    RefPtr<ViewController> popped = m_stack.back();
    m_stack.pop_back();
    show(popped.get(), animated);
    // Released only after show, so the controller still knows its navigation controller during its
    // disappearance calls.
    release(*popped);
    return popped;
}

std::vector<RefPtr<ViewController>> NavigationController::popToViewController(ViewController* controller, bool animated)
{
    auto it = std::find(m_stack.begin(), m_stack.end(), controller);
    if (it == m_stack.end())
        return {};
    // With A, B, C, D on the stack and B as the target, C and D are returned and A, B remain. Only
    // D gets disappearance calls, as C was not showing. A target already on top gives an empty
    // list.
    std::vector<RefPtr<ViewController>> popped(it + 1, m_stack.end());
    if (popped.empty())
        return popped;
    ViewController* from = topViewController();
    RefPtr<ViewController> keepFrom(from);
    m_stack.erase(it + 1, m_stack.end());
    show(from, animated);
    for (auto& c : popped)
        release(*c);
    return popped;
}

std::vector<RefPtr<ViewController>> NavigationController::popToRootViewControllerAnimated(bool animated)
{
    return m_stack.empty() ? std::vector<RefPtr<ViewController>>() : popToViewController(m_stack.front().get(), animated);
}

void NavigationController::setViewControllers(std::vector<RefPtr<ViewController>> controllers, bool animated)
{
    // Null entries must go, because the rest of the class dereferences stack entries unchecked.
    std::erase(controllers, nullptr);
    RefPtr<ViewController> from(topViewController());
    std::vector<RefPtr<ViewController>> old = std::move(m_stack);
    m_stack = std::move(controllers);
    // A controller present in both lists is not released; adopting it again just sets the same
    // pointer and an equal observer.
    for (auto& c : old)
        if (std::find(m_stack.begin(), m_stack.end(), c) == m_stack.end())
            release(*c);
    for (auto& c : m_stack)
        adopt(*c);
    show(from.get(), animated);
}

// The change is immediate whatever the second argument says. Without a loaded view only the flag
// is kept, for loadView to apply.
void NavigationController::setNavigationBarHidden(bool hidden, Animated)
{
    m_barHidden = hidden;
    if (m_bar)
        m_bar->setHidden(hidden);
    layoutContent();
}

void NavigationController::setToolbarHidden(bool hidden, Animated)
{
    m_toolbarHidden = hidden;
    if (m_toolbar)
        m_toolbar->setHidden(hidden);
    layoutContent();
}

void NavigationController::viewWillAppear(bool animated)
{
    if (ViewController* top = topViewController())
        top->viewWillAppear(animated);
}

void NavigationController::viewDidAppear(bool animated)
{
    // Set before forwarding, so a push made from the top's viewDidAppear already gets its
    // appearance calls.
    m_appeared = true;
    if (ViewController* top = topViewController())
        top->viewDidAppear(animated);
}

void NavigationController::viewWillDisappear(bool animated)
{
    if (ViewController* top = topViewController())
        top->viewWillDisappear(animated);
}

void NavigationController::viewDidDisappear(bool animated)
{
    // Cleared before forwarding, so a stack change made from the top's viewDidDisappear sends no
    // appearance calls.
    m_appeared = false;
    if (ViewController* top = topViewController())
        top->viewDidDisappear(animated);
}

bool NavigationController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation)
{
    // The top controller decides; the base class's rule applies only to an empty stack.
    ViewController* top = topViewController();
    return top ? top->shouldAutorotateToInterfaceOrientation(orientation)
               : ViewController::shouldAutorotateToInterfaceOrientation(orientation);
}

} // namespace ui
