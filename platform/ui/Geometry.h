#pragma once
#include <QColor>
#include <QString>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include "platform/core/RefPtr.h"

namespace ui {

using platform::RefPtr;
using platform::makeRef;

// Points, sizes and rectangles in points (not pixels); y grows downwards.
using Point = QPointF;
using Size = QSizeF;
using Rect = QRectF;
// Affine transforms only (2D, no perspective), applied about a layer's anchor.
using AffineTransform = QTransform;
using Color = QColor;

struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
};

inline Point rectCenter(const Rect& r) { return r.center(); }
inline Rect insetRect(const Rect& r, double dx, double dy) { return r.adjusted(dx, dy, -dx, -dy); }
inline Rect insetRect(const Rect& r, const EdgeInsets& e) { return r.adjusted(e.left, e.top, -e.right, -e.bottom); }

inline AffineTransform rotationTransform(double radians)
{
    AffineTransform t;
    t.rotateRadians(radians);
    return t;
}
inline AffineTransform scaleTransform(double sx, double sy) { return AffineTransform::fromScale(sx, sy); }
inline AffineTransform translationTransform(double tx, double ty) { return AffineTransform::fromTranslate(tx, ty); }

// The platform's text form of a rectangle, "{{x, y}, {w, h}}", numbers in
// their shortest form. Reading is lenient about spaces; anything else reads
// as the zero rectangle, as the platform's reader does.
QString stringFromRect(const Rect& rect);
Rect rectFromString(const QString& text);

inline Color clearColor() { return Color(0, 0, 0, 0); }
inline Color rgba(int r, int g, int b, double a = 1.0) { return Color(r, g, b, int(a * 255 + 0.5)); }
inline Color whiteColor() { return Color(255, 255, 255); }
inline Color blackColor() { return Color(0, 0, 0); }

} // namespace ui
