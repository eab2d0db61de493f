/*
 * Works out one grid item's side margins by pure integer arithmetic, keeping no state.
 */
#include "features/appcenter/AppItemLayout.h"

AppItemMargins appItemRowMargins(int itemWidth, int containerWidth, int index, int gap, int edge)
{
    AppItemMargins margins;
    if (itemWidth + 2 * gap <= 0)
        return margins;
    const int perRow = (containerWidth - 2 * edge) / (itemWidth + 2 * gap);
    if (perRow <= 0)
        return margins;
    // Items 100 wide in 360, gap 2, edge 8: perRow 3, even 44 / 6 = 7, rest (360 - 342) / 2 = 9;
    // index 0 gets left 16.
    const int even = (containerWidth - 2 * edge - itemWidth * perRow) / (2 * perRow);
    margins.left = margins.right = even;
    const int rest = (containerWidth - perRow * (itemWidth + 2 * even)) / 2;
    if (index == -1) {
        margins.left += rest;
        return margins;
    }
    if (index % perRow == 0)
        margins.left += rest;
    else if ((index + 1) % perRow == 0)
        margins.right += rest;
    return margins;
}
