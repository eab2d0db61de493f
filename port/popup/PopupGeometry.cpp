/*
 * Sizes and places a select list's popup from the given measurements alone, keeping no state. The
 * popup goes below the control if it fits there, else above it, else it is shortened on the side
 * picked by comparing the centres of control and screen.
 */
#include "port/popup/PopupGeometry.h"

#include <algorithm>
#include <cmath>

PopupGeometry computePopupGeometry(const PopupGeometryInput& in)
{
    constexpr int kMaxHeight = 300;
    PopupGeometry out;
    const int item = int(std::lround(in.fontHeight * 1.8));
    out.itemHeight = item;
    const int natural = item * in.listSize;
    int height = std::min(natural, kMaxHeight);
    int width = in.widestItem;
    if (natural > kMaxHeight) {
        out.hasScrollbar = true;
        width += in.scrollbarThickness;
    }
    width += 6 + std::max(int(std::lround(in.fontHeight * 0.3)), in.leftPadding - in.leftInset) + std::max(0, 2 - in.rightInset);
    // Trims to whole rows plus 6 pixels: with 36-pixel rows and 20 items, 300 becomes 294, which
    // is 8 rows and the 6.
    if (item > 0)
        height = height + 6 - (height % item);
    width = std::max(width, in.control.width() - in.leftInset - in.rightInset);

    const QRect& screen = in.screen;
    int x = in.control.x() + in.leftInset;
    int y = in.control.y() + in.control.height();
    if (y + height > screen.y() + screen.height()) {
        if (in.control.y() - height >= 0) {
            y = in.control.y() - height;
        } else if (in.control.center().y() < screen.center().y()) {
            const int space = screen.y() + screen.height() - (in.control.y() + in.control.height());
            // The same rule for the space left: 200 pixels and 36-pixel rows give 186, five rows.
            height = space - (item > 0 ? (space - 6) % item : 0);
        } else {
            const int space = in.control.y() - screen.y();
            const int rest = item > 0 ? (space - 6) % item : 0;
            y = screen.y() + rest;
            height = space - rest;
        }
    }
    out.rect = QRect(x, y, width, height).intersected(screen);
    return out;
}
