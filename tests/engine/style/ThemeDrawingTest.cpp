/*
 * Checks the drawing helpers by painting into small images and reading pixels back, and the radius
 * and ring colour rules by calling them directly. Rectangles for strokes start at half pixels, so
 * a one-pixel line covers whole pixels and exact colours can be expected. Each painter is ended
 * before its image is read.
 */
#include "engine/style/ThemeDrawing.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(ThemeDrawing, ANegativeRadiusTakesTheRectanglesDefault)
{
    struct Row {
        QRectF rect;
        qreal radius;
        qreal expected;
    };
    // With a negative radius the shorter side decides: 9 gives 0, 10 and 16 give 3, 20 and 36 give
    // 4, and 37 gives 6. Pairs such as 9 and 10 or 36 and 37 pin down where the value changes. A
    // radius of zero or more is returned as given, so 0 still means square corners.
    const Row rows[] = {
        { QRectF(0, 0, 40, 20), -1, 4 },
        { QRectF(0, 0, 40, 12), -1, 3 },
        { QRectF(0, 0, 9, 40), -1, 0 },
        { QRectF(0, 0, 37, 40), -1, 6 },
        { QRectF(0, 0, 36, 40), -1, 4 },
        { QRectF(0, 0, 16, 40), -1, 3 },
        { QRectF(0, 0, 10, 40), -1, 3 },
        { QRectF(0, 0, 40, 20), 7, 7 },
        { QRectF(0, 0, 40, 20), 0, 0 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(ThemeDrawing::cornerRadius(row.rect, row.radius), row.expected) << row.rect.width() << "x" << row.rect.height();
}

TEST(ThemeDrawing, RingColoursStepFromTheFirstColourAndClampAtTheChannelEnds)
{
    // One step is the colour difference divided by the count, here 100 / 2 = 50, and ring i lies i
    // + 1 steps from the first colour. The last ring therefore passes the second colour: 3 * 50 =
    // 150.
    ThemeDrawing::Rings rings { 2, true, QColor(0, 0, 0, 255), QColor(100, 100, 100, 255) };
    EXPECT_EQ(ThemeDrawing::ringColor(rings, 0), QColor(50, 50, 50, 255));
    EXPECT_EQ(ThemeDrawing::ringColor(rings, 1), QColor(100, 100, 100, 255));
    EXPECT_EQ(ThemeDrawing::ringColor(rings, 2), QColor(150, 150, 150, 255));

    // Past 255 (or below 0) a channel stays at its end instead of wrapping.
    ThemeDrawing::Rings bright { 2, true, QColor(100, 200, 60, 255), QColor(200, 0, 250, 255) };
    // Red is 100 + 3 * 50 = 250; green would be 200 - 3 * 100 = -100 and stops at 0; blue would be
    // 60 + 3 * 95 = 345 and stops at 255.
    EXPECT_EQ(ThemeDrawing::ringColor(bright, 2), QColor(250, 0, 255, 255));

    // With the flag off, the second colour is ignored and the first is used unchanged.
    ThemeDrawing::Rings flat { 2, false, QColor(1, 2, 3), QColor(100, 100, 100) };
    EXPECT_EQ(ThemeDrawing::ringColor(flat, 1), QColor(1, 2, 3));
    ThemeDrawing::Rings same { 2, true, QColor(9, 9, 9), QColor(9, 9, 9) };
    EXPECT_EQ(ThemeDrawing::ringColor(same, 2), QColor(9, 9, 9));
}

TEST(ThemeDrawing, RingsAreStrokedOutwardOnePixelApart)
{
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    ThemeDrawing::Rings rings { 2, true, QColor(0, 0, 0, 255), QColor(100, 100, 100, 255) };
    // Half-pixel edges put each one-pixel stroke on one pixel row.
    ThemeDrawing::strokeRoundedRectWithRings(painter, QRectF(10.5, 10.5, 19, 19), QColor(0, 0, 255), rings, 0);
    painter.end();
    // The first ring lies over the rectangle's own stroke; the others outside.
    EXPECT_EQ(image.pixel(20, 10), qRgb(50, 50, 50));
    // A count of 2 draws three rings, indexes 0 to 2, on rows 10, 9 and 8. Row 7 and the middle
    // stay white.
    EXPECT_EQ(image.pixel(20, 9), qRgb(100, 100, 100));
    EXPECT_EQ(image.pixel(20, 8), qRgb(150, 150, 150));
    EXPECT_EQ(image.pixel(20, 7), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(20, 20), qRgb(255, 255, 255));

    QImage empty(10, 10, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::white);
    QPainter second(&empty);
    // A rectangle without width draws nothing, neither its own stroke nor the rings around it.
    ThemeDrawing::strokeRoundedRectWithRings(second, QRectF(2, 2, 0, 5), Qt::black, rings, 0);
    second.end();
    EXPECT_EQ(empty.pixel(2, 4), qRgb(255, 255, 255));
}

TEST(ThemeDrawing, GradientsRunAlongTheirDirectionAndTheBoxHasAnInnerFill)
{
    QImage image(100, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    ThemeDrawing::fillLinearGradient(painter, QRectF(0, 0, 100, 20), QColor(0, 0, 0), QColor(200, 200, 200), ThemeDrawing::Horizontal);
    // Both colours of each pair are equal, so the outer and inner gradients are flat and can be
    // compared exactly.
    ThemeDrawing::fillRoundedGradientBox(painter, QRectF(0, 20, 100, 20), Qt::red, Qt::red, Qt::blue, Qt::blue, 0, 0);
    painter.end();
    // From 0 to 200 over 100 pixels is about 2 levels a pixel: roughly 5 at x = 2 and 195 at x =
    // 97. The limits leave room for rounding.
    EXPECT_LT(qRed(image.pixel(2, 10)), 20);
    EXPECT_GT(qRed(image.pixel(97, 10)), 180);
    EXPECT_EQ(qRed(image.pixel(50, 2)), qRed(image.pixel(50, 17))); // constant down a column
    EXPECT_EQ(image.pixel(50, 20), qRgb(255, 0, 0)); // outer edge
    EXPECT_EQ(image.pixel(50, 30), qRgb(0, 0, 255)); // inset inner fill
}

TEST(ThemeDrawing, FillStrokeRoundedRectAndImageSlice)
{
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    ThemeDrawing::fillStrokeRoundedRect(painter, QRectF(0.5, 0.5, 39, 19), QColor(0, 0, 0), QColor(0, 255, 0), -1);
    // The upper half is blue and the lower half red, so blue in the result would mean the wrong
    // part of the strip was taken.
    QImage strip(10, 10, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::blue);
    for (int y = 5; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            strip.setPixel(x, y, qRgb(255, 0, 0));
    painter.translate(20, 0);
    // The point's x of 99 has no effect; only its y counts. With the painter moved by 20, the
    // slice covers columns 20 to 29 and rows 40 to 44 of the image.
    ThemeDrawing::drawImageSlice(painter, QPointF(99, 40), strip, QRectF(0, 5, 10, 5));
    painter.end();
    EXPECT_EQ(image.pixel(20, 10), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(20, 0), qRgb(0, 0, 0));
    EXPECT_NE(image.pixel(0, 0), qRgb(0, 0, 0)); // the corner is rounded off (radius 4)
    // The slice lands at x = 0 of the translated painter, y = 40, at its size.
    EXPECT_EQ(image.pixel(21, 41), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(29, 44), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(21, 46), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(31, 41), qRgb(255, 255, 255));
}

} // namespace
