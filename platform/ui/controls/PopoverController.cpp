/*
 * Places two views in the window's container: a catcher that takes touches outside, and above it a
 * panel holding the content controller's view. Presenting builds both and calls layoutPanel, which
 * picks the side of the anchor and sets the frames; changes of size or content while visible lay
 * out again. An outside touch asks the delegate and then goes through the same dismissal as code
 * does. While m_visible is true the content, panel and catcher are all set.
 */
#include "platform/ui/controls/PopoverController.h"

#include "platform/ui/Window.h"

#include <QDebug>
#include <algorithm>

namespace ui {

namespace {
// Last resort when neither the popover nor its content names a size. layoutPanel cuts the height
// down to the container.
constexpr Size DefaultContentSize { 320, 1100 };
}

PopoverController::PopoverController(RefPtr<ViewController> content)
    : m_content(std::move(content))
{
}

// The views go at once, without a fade and without the content's disappear callbacks.
PopoverController::~PopoverController()
{
    // Not through dismissPopoverAnimated: it holds a reference, which a
    // controller being destroyed can no longer take.
    if (m_visible)
        removeViews(m_panel, m_catcher);
}

void PopoverController::setContentViewController(RefPtr<ViewController> content, bool)
{
    // Null is ignored, so content once set can be replaced but not cleared.
    if (!content || content == m_content)
        return;
    if (m_visible && m_content && m_content->isViewLoaded())
        m_content->view()->removeFromSuperview();
    m_content = std::move(content);
    if (m_visible) {
        m_panel->addSubview(RefPtr<View>(m_content->view()));
        layoutPanel();
    }
}

// A size set on the popover wins over the content's own. Setting an empty one hands the choice
// back to the content.
Size PopoverController::popoverContentSize() const
{
    if (!m_contentSize.isEmpty())
        return m_contentSize;
    if (m_content && !m_content->contentSizeForViewInPopover().isEmpty())
        return m_content->contentSizeForViewInPopover();
    return DefaultContentSize;
}

void PopoverController::setPopoverContentSize(Size size, bool)
{
    m_contentSize = size;
    if (m_visible)
        layoutPanel();
}

void PopoverController::setPassthroughViews(std::vector<RefPtr<View>> views)
{
    m_passthrough = std::move(views);
    // Reaches a popover already on screen; otherwise the next presentation passes the stored list
    // to its new catcher.
    if (m_catcher)
        m_catcher->setPassthroughViews(m_passthrough);
}

void PopoverController::presentPopoverFromRect(const Rect& rect, View* view, unsigned permitted, bool animated)
{
    if (!m_content) {
        qWarning("PopoverController: no content view controller to present");
        return;
    }
    if (!view || !view->window()) {
        qWarning("PopoverController: the anchor view is not in a window");
        return;
    }
    // Holds the popover alive while the content's callbacks run, since they may drop the caller's
    // last reference.
    RefPtr<PopoverController> keep(this);
    m_anchorView = RefPtr<View>(view);
    m_anchorRect = rect;
    // Keeps the four direction bits and takes all of them when none is set, so layoutPanel has at
    // least one side to choose from.
    m_permitted = permitted & PopoverArrowDirectionAny ? permitted & PopoverArrowDirectionAny : PopoverArrowDirectionAny;
    // Presenting again while visible just moves the panel to the new anchor, with no new views and
    // no appear callbacks.
    if (m_visible) {
        layoutPanel();
        return;
    }
    View* container = TouchCatcherView::containerFor(view->window());
    // The callback holds a plain pointer to the popover, so it has to be cleared before the
    // popover goes away; removeViews and the dismissal do so.
    m_catcher = makeRef<TouchCatcherView>([this] { touchedOutside(); });
    m_catcher->setFrame(container->bounds());
    m_catcher->setPassthroughViews(m_passthrough);
    m_panel = makeRef<View>();
    m_panel->setBackgroundColor(rgba(20, 30, 45, 0.95));
    container->addSubview(m_catcher);
    container->addSubview(m_panel);
    m_visible = true;
    m_content->viewWillAppear(animated);
    m_panel->addSubview(RefPtr<View>(m_content->view()));
    layoutPanel();
    if (animated) {
        m_panel->setAlpha(0);
        RefPtr<View> panel = m_panel;
        View::animate(FadeDuration, [panel] { panel->setAlpha(1); });
    }
    // Called as soon as the fade has started, not when it finishes.
    m_content->viewDidAppear(animated);
}

void PopoverController::layoutPanel()
{
    View* container = m_panel ? m_panel->superview() : nullptr;
    if (!container || !m_anchorView)
        return;
    const Rect a = m_anchorView->convertRectToView(m_anchorRect, container);
    const Rect area = insetRect(container->bounds(), Margin, Margin);
    Size size = popoverContentSize();
    size.setWidth(std::min(size.width(), area.width()));

    struct Option { unsigned arrow; double room; };
    // The arrow points at the anchor, so the panel lies on the opposite side: an up arrow means
    // below it. Room is what remains up to the margin after the arrow's strip is taken off.
    const Option options[] = {
        { PopoverArrowDirectionUp, area.bottom() - a.bottom() - ArrowSize },
        { PopoverArrowDirectionDown, a.top() - area.top() - ArrowSize },
        { PopoverArrowDirectionLeft, area.right() - a.right() - ArrowSize },
        { PopoverArrowDirectionRight, a.left() - area.left() - ArrowSize },
    };
    const Option* chosen = nullptr;
    // The first permitted side with enough room wins; failing that, the one with the most room.
    // Take a 768 by 1024 container, the default 320 by 1100 size and an anchor from y 460 to 500
    // ending at x 400. Below has 494 and above 430, both too low, but the right side has 338 for a
    // width of 320, so the arrow is Left and the height is cut to 1004.
    for (const Option& o : options) {
        if (!(m_permitted & o.arrow))
            continue;
        // Relies on the bit values: Up (1) and Down (2) stack vertically and need height, Left (4)
        // and Right (8) need width.
        const double need = o.arrow <= PopoverArrowDirectionDown ? size.height() : size.width();
        if (o.room >= need) {
            chosen = &o;
            break;
        }
        if (!chosen || o.room > chosen->room)
            chosen = &o;
    }
    m_arrow = chosen->arrow;
    const bool vertical = m_arrow <= PopoverArrowDirectionDown;
    // Shrunk to the room there is when nothing fits.
    if (vertical)
        size.setHeight(std::max(0.0, std::min(size.height(), chosen->room)));
    else
        size.setWidth(std::max(0.0, std::min(size.width(), chosen->room)));
    size.setHeight(std::min(size.height(), area.height()));

    // Slides the panel along the anchor's edge to stay within the margins. The inner max keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    auto clampX = [&](double x) { return std::clamp(x, area.left(), std::max(area.left(), area.right() - size.width())); };
    auto clampY = [&](double y) { return std::clamp(y, area.top(), std::max(area.top(), area.bottom() - size.height())); };
    Rect panel, content(Point(), size);
    switch (m_arrow) {
    case PopoverArrowDirectionUp:
        panel = Rect(clampX(a.center().x() - size.width() / 2), a.bottom(), size.width(), size.height() + ArrowSize);
        // The panel is larger than the content by the arrow's strip. For Up and Left that strip
        // comes first, so the content is shifted past it; for Down and Right it lies at the far
        // end.
        content.moveTop(ArrowSize);
        break;
    case PopoverArrowDirectionDown:
        panel = Rect(clampX(a.center().x() - size.width() / 2), a.top() - size.height() - ArrowSize, size.width(), size.height() + ArrowSize);
        break;
    case PopoverArrowDirectionLeft:
        panel = Rect(a.right(), clampY(a.center().y() - size.height() / 2), size.width() + ArrowSize, size.height());
        content.moveLeft(ArrowSize);
        break;
    default:
        panel = Rect(a.left() - size.width() - ArrowSize, clampY(a.center().y() - size.height() / 2), size.width() + ArrowSize, size.height());
        break;
    }
    m_panel->setFrame(panel);
    m_content->view()->setFrame(content);
}

void PopoverController::touchedOutside()
{
    // The delegate may release the popover in either call, so a reference is held until both are
    // done.
    RefPtr<PopoverController> keep(this);
    if (!m_visible)
        return;
    if (m_delegate && !m_delegate->popoverControllerShouldDismissPopover(*this))
        return;
    dismissPopoverAnimated(true);
    if (m_delegate)
        m_delegate->popoverControllerDidDismissPopover(*this);
}

void PopoverController::removeViews(RefPtr<View> panel, RefPtr<TouchCatcherView> catcher)
{
    catcher->setOnTouch(nullptr);
    catcher->removeFromSuperview();
    // The content's view is taken out only if it still sits in this panel; it may have been moved
    // elsewhere meanwhile.
    if (m_content && m_content->isViewLoaded() && m_content->view()->superview() == panel.get())
        m_content->view()->removeFromSuperview();
    panel->removeFromSuperview();
}

void PopoverController::dismissPopoverAnimated(bool animated)
{
    if (!m_visible)
        return;
    RefPtr<PopoverController> keep(this);
    // Cleared before any callback runs, so a nested dismissal returns early and a new presentation
    // starts with fresh views.
    m_visible = false;
    RefPtr<View> panel = std::move(m_panel);
    RefPtr<TouchCatcherView> catcher = std::move(m_catcher);
    m_anchorView = nullptr;
    // The fade may outlast this content's place in m_content, so the local makes sure the
    // controller told that it will disappear is also the one told that it did.
    RefPtr<ViewController> content = m_content;
    content->viewWillDisappear(animated);
    // Touches go through at once, even while the panel fades.
    catcher->setOnTouch(nullptr);
    catcher->removeFromSuperview();
    if (!animated || !View::areAnimationsEnabled()) {
        removeViews(panel, catcher);
        content->viewDidDisappear(animated);
        return;
    }
    // The completion captures the panel and content but not the popover, which may be destroyed
    // during the fade. If the content has been presented again in another panel by then, the
    // superview check leaves it there.
    View::animate(FadeDuration, [panel] { panel->setAlpha(0); }, [panel, content](bool) {
        if (content->isViewLoaded() && content->view()->superview() == panel.get())
            content->view()->removeFromSuperview();
        panel->removeFromSuperview();
        content->viewDidDisappear(true);
    });
}

} // namespace ui
