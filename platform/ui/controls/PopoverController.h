#pragma once
#include <vector>

#include "platform/core/RefPtr.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/TouchCatcherView.h"

namespace ui {

class PopoverController;

// The tablet's arrow bits.
enum PopoverArrowDirection : unsigned {
    PopoverArrowDirectionUp = 1,
    PopoverArrowDirectionDown = 2,
    PopoverArrowDirectionLeft = 4,
    PopoverArrowDirectionRight = 8,
    PopoverArrowDirectionAny = 15,
    PopoverArrowDirectionUnknown = ~0u,
};

class PopoverControllerDelegate {
public:
    virtual ~PopoverControllerDelegate() = default;
    // Asked only for a touch outside the popover.
    virtual bool popoverControllerShouldDismissPopover(PopoverController&) { return true; }
    // Told only when a touch outside dismissed it, never for a dismissal in code.
    virtual void popoverControllerDidDismissPopover(PopoverController&) { }
};

// Shows a content controller's view in a floating panel with an arrow
// pointing at a rectangle. A touch outside the panel dismisses it (when the
// delegate agrees) unless it lands on a pass-through view, which gets it.
class PopoverController : public platform::RefCounted {
public:
    static constexpr double ArrowSize = 20;
    static constexpr double Margin = 10;
    static constexpr double FadeDuration = 0.2;

    explicit PopoverController(RefPtr<ViewController> content);
    ~PopoverController();

    ViewController* contentViewController() const { return m_content.get(); }
    void setContentViewController(RefPtr<ViewController> content, bool animated = false);
    PopoverControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PopoverControllerDelegate* delegate) { m_delegate = delegate; }

    // The content's contentSizeForViewInPopover unless set here.
    Size popoverContentSize() const;
    void setPopoverContentSize(Size size, bool animated = false);

    const std::vector<RefPtr<View>>& passthroughViews() const { return m_passthrough; }
    void setPassthroughViews(std::vector<RefPtr<View>> views);

    // rect is in view's coordinates; the view must be in a window.
    void presentPopoverFromRect(const Rect& rect, View* view, unsigned permittedArrowDirections, bool animated);
    void dismissPopoverAnimated(bool animated);
    bool isPopoverVisible() const { return m_visible; }
    unsigned popoverArrowDirection() const { return m_visible ? m_arrow : PopoverArrowDirectionUnknown; }

    // The panel on screen (in its container's coordinates), for tests and layout.
    View* popoverView() const { return m_panel.get(); }

private:
    void layoutPanel();
    void touchedOutside();
    void removeViews(RefPtr<View> panel, RefPtr<TouchCatcherView> catcher);

    RefPtr<ViewController> m_content;
    PopoverControllerDelegate* m_delegate = nullptr;
    Size m_contentSize;
    std::vector<RefPtr<View>> m_passthrough;
    RefPtr<View> m_panel;
    RefPtr<TouchCatcherView> m_catcher;
    RefPtr<View> m_anchorView;
    Rect m_anchorRect;
    unsigned m_permitted = PopoverArrowDirectionAny;
    unsigned m_arrow = PopoverArrowDirectionUnknown;
    bool m_visible = false;
};

} // namespace ui
