/*
 * Compares two ways of opening a drawing context on an image: with its painter begun at once, or
 * held back until something draws. Each case applies the same state changes to one context of each
 * kind, compares their answers, draws the same shapes through both and expects identical pixels. A
 * second test makes state changes without drawing and expects the image to stay untouched.
 */
#include <gtest/gtest.h>

#include "platform/ui/GraphicsContext.h"

#include <QImage>
#include <functional>

using namespace ui;

namespace {

// A picture whose smooth and plain scalings differ, drawn scaled.
QImage checkerboard()
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    // Neighbouring pixels alternate between two distant colours, so smoothing blends them visibly
    // where plain scaling keeps them apart.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, (x + y) % 2 ? 0xff2040c0 : 0xffffe080);
    return image;
}

// A context whose painter waits until something draws notes the state
// changes and replays them: what it answers and draws must be what a context
// that painted from the start answers and draws.
TEST(GraphicsContextTest, APainterBegunOnFirstDrawAnswersAndDrawsAsOneBegunAtOnce)
{
    const struct {
        const char* name;
        double scale;
        std::function<void(GraphicsContext&)> state;
    } cases[] = {
        { "a tile's draw: scaled, moved, clipped to whole pixels", 2.0,
          [](GraphicsContext& c) {
              c.saveGState();
              c.scaleCTM(2, 2);
              c.translateCTM(-30, -12);
              // By the two calls above, x 31 maps to 2 × (31 - 30) = 2 and y 13 to 2 × (13 - 12) =
              // 2, so the edges fall on whole pixels.
              c.clipToRect(Rect(31, 13, 20, 9));
          } },
        { "a clip off whole pixels", 1.0,
          [](GraphicsContext& c) {
              c.scaleCTM(1.5, 1.5);
              // The left edge lands at 3.3 × 1.5 = 4.95, between two pixels.
              c.clipToRect(Rect(3.3, 2.7, 17.1, 11.4));
          } },
        { "clips met over two levels", 1.0,
          [](GraphicsContext& c) {
              c.clipToRect(Rect(4, 4, 40, 30));
              c.saveGState();
              c.translateCTM(10, 5);
              // Moved by (10, 5), this spans x 10 to 30 and y 5 to 55; met with the outer clip, y
              // stops at 34.
              c.clipToRect(Rect(0, 0, 20, 50));
          } },
        { "a level given back takes its clip and transformation along", 1.0,
          [](GraphicsContext& c) {
              c.translateCTM(3, 3);
              c.saveGState();
              c.scaleCTM(3, 3);
              c.clipToRect(Rect(1, 1, 2, 2));
              c.restoreGState();
              // The scale and the small clip are gone but the first move remains, so this clip
              // runs from (3, 3) to (28, 18).
              c.clipToRect(Rect(0, 0, 25, 15));
          } },
        { "plain scaling asked for, then a level over it", 1.0,
          [](GraphicsContext& c) {
              c.setRenderHint(QPainter::SmoothPixmapTransform, false);
              c.saveGState();
              c.scaleCTM(2, 2);
          } },
        { "more levels given back than taken", 1.0,
          [](GraphicsContext& c) {
              c.translateCTM(5, 0);
              c.restoreGState();
          } },
        { "no clip", 2.0, [](GraphicsContext& c) { c.translateCTM(-4, 2); } },
        { "a clip under a turned transformation", 1.0,
          [](GraphicsContext& c) {
              c.translateCTM(30, 0);
              c.concatCTM(QTransform().rotate(30));
              // After a turn the clip is a tilted square, smaller than its bounding box.
              c.clipToRect(Rect(0, 0, 20, 20));
          } },
    };
    const QImage picture = checkerboard();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage now(64, 48, QImage::Format_ARGB32_Premultiplied);
        now.fill(0xff808080);
        QImage later = now;
        // QImage copies share their pixels, so this gives the second image its own before either
        // context opens.
        later.detach();
        {
            GraphicsContext begun(now, c.scale);
            GraphicsContext waiting(later, c.scale, GraphicsContext::Begin::OnFirstUse);
            c.state(begun);
            c.state(waiting);
            // Nothing has been drawn yet, so the waiting context has to answer from the changes it
            // noted.
            EXPECT_EQ(waiting.ctm(), begun.ctm());
            EXPECT_EQ(waiting.clipBoundingBox(), begun.clipBoundingBox());
            EXPECT_EQ(waiting.clipIsItsBox(), begun.clipIsItsBox());
            EXPECT_EQ(waiting.alpha(), 1.0);
            EXPECT_EQ(waiting.targetImage(), &later);

            for (GraphicsContext* each : { &begun, &waiting }) {
                each->setFillColor(QColor(200, 30, 60, 180));
                each->fillRect(Rect(-100, -100, 400, 400));
                each->drawImage(Rect(1, 2, 13, 9), picture);
                each->fillEllipseInRect(Rect(6, 5, 11, 7));
            }
            // Asked again after drawing, to show that replaying the notes left the clip as it was.
            EXPECT_EQ(waiting.clipBoundingBox(), begun.clipBoundingBox());
            EXPECT_TRUE(later.paintingActive());
        }
        EXPECT_EQ(later, now);
    }
}

TEST(GraphicsContextTest, AWaitingPainterDoesNotBeginForStateChangesAlone)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(0xff102030);
    {
        GraphicsContext context(image, 2.0, GraphicsContext::Begin::OnFirstUse);
        context.setRenderHint(QPainter::Antialiasing, false);
        context.saveGState();
        context.translateCTM(-2, -2);
        context.clipToRect(Rect(2, 2, 4, 4));
        // The box is given in the moved coordinates, so it equals the rectangle passed in despite
        // the shift by -2.
        EXPECT_EQ(context.clipBoundingBox(), Rect(2, 2, 4, 4));
        context.restoreGState();
        EXPECT_FALSE(image.paintingActive());
    }
    EXPECT_EQ(image.pixel(3, 3), 0xff102030u);
}

} // namespace
