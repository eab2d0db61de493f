#include "platform/ui/GraphicsContext.h"
#include "webview/tiles/PixelRowCopy.h"
#include "webview/tiles/TileBatchPainter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

namespace {

// Rows copied around the cache: every pixel of the rect, none beside it,
// wherever the rows start against the 16-byte stores.
TEST(PixelRowCopyTest, CopiesEveryPixelOfTheRowsAndNoneBesideThemAtAnyAlignment)
{
    struct Case {
        int dstSkew; // pixels past a 16-byte boundary
        int srcSkew;
        int width;
    };
    const Case cases[] = {
        { 0, 0, 8 }, { 1, 0, 8 }, { 3, 2, 9 }, { 2, 1, 1 }, { 1, 3, 2 }, { 0, 1, 3 }, { 3, 0, 64 }, { 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dst skew " << c.dstSkew << ", src skew " << c.srcSkew << ", width " << c.width);
        const int rows = 3, dstStride = 80, srcStride = 72; // pixels, both multiples of 4
        alignas(16) uint32_t dst[rows * dstStride];
        alignas(16) uint32_t src[rows * srcStride];
        for (int i = 0; i < rows * dstStride; ++i)
            dst[i] = 0xdeadbeef;
        for (int i = 0; i < rows * srcStride; ++i)
            src[i] = 0x01000000u * uint32_t(i / srcStride + 1) + uint32_t(i % srcStride);
        pixelrows::copyStreaming(dst + dstStride - 4 + c.dstSkew, dstStride * 4, src + c.srcSkew, srcStride * 4, c.width, rows - 1);
        for (int row = 0; row < rows; ++row) {
            for (int x = 0; x < dstStride; ++x) {
                // Where the pixel sits from the copy's first pixel (row 0 starts at dst + dstStride - 4 + skew).
                const int at = row * dstStride + x - (dstStride - 4 + c.dstSkew);
                const int r = at >= 0 ? at / dstStride : -1, col = at >= 0 ? at % dstStride : -1;
                const bool inside = r >= 0 && r < rows - 1 && col < c.width;
                const uint32_t want = inside ? 0x01000000u * uint32_t(r + 1) + uint32_t(c.srcSkew + col) : 0xdeadbeef;
                ASSERT_EQ(dst[row * dstStride + x], want) << "row " << row << ", x " << x;
            }
        }
    }
}

// Two tiles of one batch over old pictures: one clipped to a rect, one to a
// round path. What lands outside each clip is the old picture.
TEST(TileBatchPainterTest, ABatchPaintsOnlyInsideEachTilesClipRectOrPath)
{
    QImage a(64, 64, QImage::Format_ARGB32_Premultiplied), b(64, 64, QImage::Format_ARGB32_Premultiplied);
    a.fill(Qt::blue);
    b.fill(Qt::blue);
    {
        ui::GraphicsContext ca(a), cb(b);
        ca.clipToRect(ui::Rect(8, 8, 40, 40));
        cb.translateCTM(-64, 0); // canvas x 64 onwards
        cb.beginPath();
        cb.addEllipseInRect(ui::Rect(64, 0, 64, 64));
        cb.clipToPath();
        std::vector<ui::GraphicsContext*> batch { &ca, &cb };
        TileBatchPainter::paint(batch, [](QPainter& painter, const QRect& clip) { painter.fillRect(clip, Qt::red); }, true);
    }
    struct Pixel {
        const QImage* image;
        QPoint at;
        QRgb want;
    };
    const QRgb red = QColor(Qt::red).rgba(), blue = QColor(Qt::blue).rgba();
    const Pixel pixels[] = {
        { &a, { 8, 8 }, red }, { &a, { 47, 47 }, red }, { &a, { 7, 20 }, blue }, { &a, { 48, 20 }, blue }, { &a, { 20, 48 }, blue },
        { &b, { 32, 32 }, red }, { &b, { 1, 1 }, blue }, { &b, { 62, 62 }, blue }, { &b, { 62, 1 }, blue },
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(p.image->pixel(p.at), p.want) << (p.image == &a ? "rect" : "path") << " tile at " << p.at.x() << "," << p.at.y();
}

} // namespace
