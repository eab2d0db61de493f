/*
 * Works out the free-copy menu's centre, side and arrow from plain rectangles, first across and
 * then down, with no state between calls.
 */
#include "port/selection/CopyMenuPlacement.h"

#include <algorithm>

std::optional<FreeCopyMenuRecord> placeCopyMenu(const CopyMenuInputs& in)
{
    const QRect& v = in.visible;
    const int vRight = v.x() + v.width();
    const int vBottom = v.y() + v.height();
    FreeCopyMenuRecord record;
    record.show = 1;
    record.x = v.x() + v.width() / 2;
    record.offset = -1;
    const int m = in.menu.width();
    const int n = in.menu.height();
    if (in.range && in.sizeReported) {
        int left = std::min(in.startCaret.x(), in.endCaret.x());
        int right = std::max(in.startCaret.x() + in.startCaret.width(), in.endCaret.x() + in.endCaret.width());
        left = std::max(left, v.x());
        right = std::min(right, vRight);
        if (!in.editableBox.isEmpty()) {
            left = std::max(left, in.editableBox.x());
            right = std::min(right, in.editableBox.x() + in.editableBox.width());
        }
        record.x = (left + right) / 2;
        if (record.x - m / 2 < v.x()) {
            const int offset = record.x - v.x();
            record.offset = offset < -1 ? 0 : offset;
        }
        // A menu 200 wide centred at 360 in a view from 0 to 400 would pass the right edge, so
        // offset is 200 + 360 - 400 = 160, the centre's distance from the left edge of a menu
        // pushed flush right. It stays -1 when neither edge is crossed.
        if (record.x + m / 2 > vRight) {
            const int offset = m + record.x - vRight;
            record.offset = offset < -1 ? 0 : offset;
        }
    }
    if (in.lastLineBottom < v.y() || in.firstLineTop > vBottom)
        return std::nullopt;
    // In a view 600 high the gap is 30, so a menu 100 high needs 130 free above the first line, or
    // else below the last.
    const int g = v.height() * 5 / 100;
    if (in.firstLineTop - v.y() >= n + g) {
        record.y = in.firstLineTop - g;
        record.arrowFlag = 0;
    } else if (vBottom - in.lastLineBottom >= n + g) {
        record.y = in.lastLineBottom + g;
        record.arrowFlag = 1;
    } else {
        record.y = v.y() + v.height() / 2;
        record.arrowFlag = 0;
    }
    return record;
}
