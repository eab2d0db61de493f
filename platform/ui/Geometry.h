#pragma once
#include <QColor>
#include <QPointF>
#include <QLocale>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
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

// The platform's rectangle text, "{{x, y}, {w, h}}"; reading takes the first
// four numbers in order and leaves the missing ones 0.
inline QString stringFromRect(const Rect& r)
{
    auto n = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(n(r.x()), n(r.y()), n(r.width()), n(r.height()));
}
inline Rect rectFromString(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    double v[4] = { 0, 0, 0, 0 };
    int i = 0;
    for (auto it = number.globalMatch(text); it.hasNext() && i < 4; ++i)
        v[i] = it.next().captured().toDouble();
    return Rect(v[0], v[1], v[2], v[3]);
}

inline Color clearColor() { return Color(0, 0, 0, 0); }
inline Color rgba(int r, int g, int b, double a = 1.0) { return Color(r, g, b, int(a * 255 + 0.5)); }
inline Color whiteColor() { return Color(255, 255, 255); }
inline Color blackColor() { return Color(0, 0, 0); }

} // namespace ui
