#pragma once
#include <QRect>
#include <vector>

// Where a select list's popup goes, worked out as a desktop popup would.
struct PopupGeometryInput {
    QRect control;            // the element, window coordinates
    QRect screen;             // the main frame's rectangle, window coordinates
    int fontHeight = 0;
    int listSize = 0;
    int widestItem = 0;       // the widest non-empty item text, measured
    int scrollbarThickness = 0;
    int leftPadding = 0;      // the list's left padding
    int leftInset = 0;
    int rightInset = 0;
};

struct PopupGeometry {
    QRect rect;
    int itemHeight = 0;
    bool hasScrollbar = false;
    int visibleRows() const { return itemHeight > 0 ? (rect.height() - 6) / itemHeight : 0; }
};

PopupGeometry computePopupGeometry(const PopupGeometryInput& in);
