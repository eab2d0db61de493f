/*
 * Stores the buttons of a navigation item and calls changed() after each new value, so that an
 * observer can redraw. The setters ignore their unnamed bool.
 */
#include "platform/ui/controls/NavigationItem.h"

namespace ui {

void NavigationItem::setLeftBarButtonItem(RefPtr<BarButtonItem> item, bool)
{
    m_left = std::move(item);
    changed();
}

void NavigationItem::setRightBarButtonItem(RefPtr<BarButtonItem> item, bool)
{
    m_right = std::move(item);
    changed();
}

void NavigationItem::setToolbarItems(std::vector<RefPtr<BarButtonItem>> items, bool)
{
    m_toolbarItems = std::move(items);
    changed();
}

NavigationItem& navigationItemOf(ViewController& controller)
{
    auto& slot = controller.navigationItemSlot();
    // Created on first request and then kept, so later calls reach the same item and its observer.
    if (!slot)
        slot = std::make_shared<NavigationItem>();
    return *slot;
}

} // namespace ui
