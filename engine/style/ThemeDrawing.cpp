/*
 * Draws image slices, gradients, rounded boxes and rings on a painter that the caller owns. The
 * drawing functions return at once when it is not active, and otherwise restore its state when
 * they are done. For a rounded gradient box, cornerRadius() settles the radius, roundedPath()
 * makes the shape, and fillClipped() pours the gradient through that shape as a clip.
 * strokeRoundedRectWithRings() asks ringColor() for the colour of each ring it strokes.
 */
#include "engine/style/ThemeDrawing.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace ThemeDrawing {

namespace {

QPainterPath roundedPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QLinearGradient gradientIn(const QRectF& rect, const QColor& start, const QColor& end, int direction)
{
    QLinearGradient gradient(rect.topLeft(), direction == Horizontal ? rect.topRight() : rect.bottomLeft());
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    return gradient;
}

// The clip is intersected with the painter's own, so the fill cannot spread beyond what the caller
// allowed.
void fillClipped(QPainter& painter, const QPainterPath& clip, const QRectF& rect, const QColor& start,
    const QColor& end, int direction)
{
    painter.save();
    painter.setClipPath(clip, Qt::IntersectClip);
    painter.fillRect(rect, QBrush(gradientIn(rect, start, end, direction)));
    painter.restore();
}

int clampChannel(int value)
{
    return std::clamp(value, 0, 255);
}

} // namespace

qreal defaultCornerRadius(const QRectF& rect)
{
    // The bounds are strict: a smaller side of 36 gives 4, one of 16 gives 3, and one of 10 gives
    // 3 as well.
    const qreal m = std::min(rect.width(), rect.height());
    if (m > 36)
        return 6;
    if (m > 16)
        return 4;
    if (m < 10)
        return 0;
    return 3;
}

qreal cornerRadius(const QRectF& rect, qreal radius)
{
    // Zero is a real radius, for square corners; only a negative one asks for the default.
    return radius < 0 ? defaultCornerRadius(rect) : radius;
}

void drawImageSlice(QPainter& painter, const QPointF& point, const QImage& image, const QRectF& source)
{
    if (!painter.isActive() || image.isNull())
        return;
    painter.save();
    painter.drawImage(QRectF(0, point.y(), source.width(), source.height()), image, source);
    painter.restore();
}

void fillStrokeRoundedRect(QPainter& painter, const QRectF& rect, const QColor& stroke, const QColor& fill, qreal radius)
{
    if (!painter.isActive())
        return;
    const QPainterPath path = roundedPath(rect, cornerRadius(rect, radius));
    painter.save();
    painter.fillPath(path, fill);
    // The pen is centred on the path, so half of the line falls outside the rectangle. It comes
    // after the fill to cover the fill's edge.
    painter.strokePath(path, QPen(stroke));
    painter.restore();
}

void fillLinearGradient(QPainter& painter, const QRectF& rect, const QColor& start, const QColor& end, int direction)
{
    if (!painter.isActive())
        return;
    QPainterPath clip;
    clip.addRect(rect);
    fillClipped(painter, clip, rect, start, end, direction);
}

void fillRoundedGradientBox(QPainter& painter, const QRectF& rect, const QColor& outerStart, const QColor& outerEnd,
    const QColor& innerStart, const QColor& innerEnd, int direction, qreal radius)
{
    if (!painter.isActive())
        return;
    const qreal r = cornerRadius(rect, radius);
    fillClipped(painter, roundedPath(rect, r), rect, outerStart, outerEnd, direction);
    const QRectF inner = rect.adjusted(1, 1, -1, -1);
    // The inner gradient starts and ends on the inset rectangle's edges. With opaque inner colours
    // the outer gradient remains only as a thin rim.
    fillClipped(painter, roundedPath(inner, r), inner, innerStart, innerEnd, direction);
}

QColor ringColor(const Rings& rings, int index)
{
    if (!rings.gradient || rings.first == rings.last || rings.count <= 0)
        return rings.first;
    // Integer division cuts towards zero: red from 10 to 20 with a count of 3 steps by 3, so rings
    // 0 to 2 get 13, 16 and 19. The test above keeps a count of 0 from reaching it.
    const int step[4] = {
        (rings.last.red() - rings.first.red()) / rings.count,
        (rings.last.green() - rings.first.green()) / rings.count,
        (rings.last.blue() - rings.first.blue()) / rings.count,
        (rings.last.alpha() - rings.first.alpha()) / rings.count,
    };
    // The last ring has index count, so k goes one step past the end. From 0 to 255 with a count
    // of 3 the step is 85, and ring 3 comes to 340, which is clamped to 255.
    const int k = index + 1;
    return QColor(clampChannel(rings.first.red() + k * step[0]), clampChannel(rings.first.green() + k * step[1]),
        clampChannel(rings.first.blue() + k * step[2]), clampChannel(rings.first.alpha() + k * step[3]));
}

void strokeRoundedRectWithRings(QPainter& painter, const QRectF& rect, const QColor& stroke, const Rings& rings, qreal radius)
{
    if (!painter.isActive() || rect.isEmpty())
        return;
    const qreal r = cornerRadius(rect, radius);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.strokePath(roundedPath(rect, r), QPen(stroke));
    if (rings.count > 0) {
        // Ring 0 lies on the path just stroked, so an opaque ring colour covers that stroke.
        // Radius and rectangle grow together to keep the corners concentric: ring 2 is 4 wider and
        // has radius r + 2.
        for (int i = 0; i <= rings.count; ++i) {
            const QRectF ring = rect.adjusted(-i, -i, i, i);
            painter.strokePath(roundedPath(ring, r + i), QPen(ringColor(rings, i)));
        }
    }
    painter.restore();
}

} // namespace ThemeDrawing
