/*
 * Lays out one tab's five child views once, from the frame and padding given at construction. Only
 * the background button gets a resizing mask, so it alone is told to follow later size changes.
 * The two icon views and the title pass touches by, which leaves the background and close buttons
 * to receive them.
 */
#include "browser/tabbar/TabViewItem.h"

#include "platform/ui/Font.h"

TabViewItem::TabViewItem(const ui::Rect& frame, TabPadding padding)
    : ui::View(frame)
    , m_padding(padding)
{
    // Whole points only: a fractional frame size is cut down, not rounded.
    const int w = int(frame.width()), h = int(frame.height());
    const int L = padding.left, T = padding.top, R = padding.right, B = padding.bottom;
    bkButton = platform::makeRef<ui::Button>(ui::ButtonType::Custom, ui::Rect(0, 0, w, h));
    bkButton->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    iconBkView = platform::makeRef<ui::ImageView>(ui::Rect(L, T, 16, 16));
    iconView = platform::makeRef<ui::ImageView>(ui::Rect(L, T, 16, 16));
    btnClose = platform::makeRef<ui::Button>(ui::ButtonType::Custom, ui::Rect(w - R - 21, T - 2, 21, 21));
    // The title starts 20 after the left inset, clearing the 16-point icon by 4, and gives up 20
    // at the right for the close button.
    label = platform::makeRef<ui::Label>(ui::Rect(L + 20, T, w - R - L - 40, h - T - B));
    label->setFont(ui::Font::systemFontOfSize(15));
    label->setBackgroundColor(ui::clearColor());
    // Taps and the long press belong to the background button under them.
    for (ui::View* face : { static_cast<ui::View*>(iconBkView.get()), static_cast<ui::View*>(iconView.get()), static_cast<ui::View*>(label.get()) })
        face->setUserInteractionEnabled(false);
    // The background goes in first so that it lies behind the others and the close button can take
    // its own taps.
    for (ui::View* part : { static_cast<ui::View*>(bkButton.get()), static_cast<ui::View*>(iconBkView.get()),
                            static_cast<ui::View*>(iconView.get()), static_cast<ui::View*>(btnClose.get()),
                            static_cast<ui::View*>(label.get()) })
        addSubview(part);
}
