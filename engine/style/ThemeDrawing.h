#pragma once
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

// Drawing operations of the form-control theme and the page decorations, on
// the painter the engine paints with. A painter that is not active draws
// nothing.
namespace ThemeDrawing {

// A negative radius takes the rectangle's default: with m the smaller side,
// 6 when m > 36, 4 when m > 16, 0 when m < 10, else 3.
qreal defaultCornerRadius(const QRectF& rect);
qreal cornerRadius(const QRectF& rect, qreal radius);

// Direction 1: left to right along the top edge; otherwise top to bottom.
enum { Horizontal = 1 };

// The part of the image inside source, drawn at its own size with its top at
// point.y and its left at x = 0.
void drawImageSlice(QPainter& painter, const QPointF& point, const QImage& image, const QRectF& source);
void fillStrokeRoundedRect(QPainter& painter, const QRectF& rect, const QColor& stroke, const QColor& fill, qreal radius);
void fillLinearGradient(QPainter& painter, const QRectF& rect, const QColor& start, const QColor& end, int direction);
// The outer gradient in the rounded rectangle, then the inner one in the
// rectangle inset by 1 on every side, with the same radius.
void fillRoundedGradientBox(QPainter& painter, const QRectF& rect, const QColor& outerStart, const QColor& outerEnd,
    const QColor& innerStart, const QColor& innerEnd, int direction, qreal radius);

struct Rings {
    int count = 0;
    bool gradient = false;
    QColor first;
    QColor last;
};
// Colour of ring i (from 0): first + (i + 1) * (last - first) / count per
// channel (integer steps) when the gradient is on and the colours differ,
// else first. Channels are clamped to 0..255: an 8-bit channel would wrap.
QColor ringColor(const Rings& rings, int index);
// Strokes the rounded rectangle, then count + 1 rings: the first on the
// rectangle with the radius, each next grown by 1 on every side, radius + 1.
// An empty rectangle draws nothing.
void strokeRoundedRectWithRings(QPainter& painter, const QRectF& rect, const QColor& stroke, const Rings& rings, qreal radius);

} // namespace ThemeDrawing
