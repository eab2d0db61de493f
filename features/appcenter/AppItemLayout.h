#pragma once

// The even rows of the app grid, in integer arithmetic (divisions toward
// zero): items of a row are spaced evenly; a full row's leftover goes half
// to its first item's left and half to its last item's right; the add item
// (index -1) takes it on its left.
struct AppItemMargins {
    int left = 0;
    int right = 0;
};

// itemWidth: the item's intrinsic width; containerWidth: the box's content
// width; gap and edge: the unit lengths 2 and 8.
AppItemMargins appItemRowMargins(int itemWidth, int containerWidth, int index, int gap, int edge);
