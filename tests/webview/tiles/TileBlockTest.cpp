#include "tests/webview/EnginePage.h"
#include "tests/webview/WebviewTestSupport.h"

#include "port/RectRegion.h"
#include "webview/tiles/TileBatchPainter.h"
#include "webview/tiles/TileBlock.h"

#include <QPainter>

using namespace webviewtest;
using ui::Point;
using ui::Rect;
using ui::Size;

namespace {

TEST(TileBlockTest, MemoryComesBackWhenTheLastWindowEndsAndKeepsItsPicturesForTheSameLayout)
{
    auto pool = std::make_shared<TileBlockPool>();
    const QRect layout(256, 512, 512, 256);
    const QRect left(0, 0, 256, 256), right(256, 0, 256, 256);
    const uchar* memory = nullptr;
    {
        QImage a, b;
        {
            std::shared_ptr<TileBlock> block = pool->take(layout, 2);
            ASSERT_TRUE(block);
            EXPECT_EQ(block->heldSerial(left), 0u) << "fresh memory holds no picture";
            a = TileBlock::window(block, left, 11);
            b = TileBlock::window(block, right, 12);
            EXPECT_TRUE(TileBlock::window(block, QRect(300, 0, 256, 256), 13).isNull()) << "outside the block";
            memory = a.constBits();
        }
        EXPECT_EQ(b.constBits(), memory + 256 * 4) << "the windows share the block's rows";
        EXPECT_EQ(a.bytesPerLine(), 512 * 4);
        a = QImage();
        EXPECT_EQ(pool->keptCount(), 0) << "a window still shows";
        b = QImage();
    }
    EXPECT_EQ(pool->keptCount(), 1);

    std::shared_ptr<TileBlock> again = pool->take(layout, 2);
    EXPECT_EQ(TileBlock::window(again, left, 21).constBits(), memory);
    EXPECT_EQ(again->heldSerial(left), 11u);
    EXPECT_EQ(again->heldSerial(right), 12u);
    again.reset();

    // Laid out anew, the same memory holds no picture for a window.
    std::shared_ptr<TileBlock> other = pool->take(QRect(0, 0, 256, 256), 2);
    EXPECT_EQ(other->heldSerial(QRect(0, 0, 256, 256)), 0u);
    other.reset();
    EXPECT_EQ(pool->keptCount(), 1);
    pool->drop();
    EXPECT_EQ(pool->keptCount(), 0);
}

TEST(TileBlockTest, APoolKeepsTwoBlocksAndAClosedOneNone)
{
    auto pool = std::make_shared<TileBlockPool>();
    {
        std::vector<std::shared_ptr<TileBlock>> blocks;
        for (int i = 0; i < 3; ++i)
            blocks.push_back(pool->take(QRect(0, 0, 64, 64 * (i + 1)), 1));
    }
    EXPECT_EQ(pool->keptCount(), 2);
    std::shared_ptr<TileBlock> late = pool->take(QRect(0, 0, 64, 64), 1);
    pool->close();
    EXPECT_EQ(pool->keptCount(), 0);
    late.reset();
    EXPECT_EQ(pool->keptCount(), 0) << "memory coming back after the close is freed";
}

TEST(TileBlockTest, ABlockIsSparseOnceFewerThanHalfItsPixelsShow)
{
    auto pool = std::make_shared<TileBlockPool>();
    std::shared_ptr<TileBlock> block = pool->take(QRect(0, 0, 300, 100), 1);
    std::vector<QImage> windows;
    for (int i = 0; i < 3; ++i)
        windows.push_back(TileBlock::window(block, QRect(100 * i, 0, 100, 100), uint64_t(i + 1)));
    EXPECT_FALSE(block->isSparse());
    windows.pop_back();
    EXPECT_FALSE(block->isSparse()) << "two thirds show";
    windows.pop_back();
    EXPECT_TRUE(block->isSparse());
}

// A page of one colour at a time, painted as the engine painter paints a
// batch: every pixel of each clip, in one paint through the batch painter.
class ColourPainter : public WebContentDrawDelegate {
public:
    void drawLayer(TiledPageLayer&, ui::GraphicsContext& context) override
    {
        TileBatchPainter::paintOne(context, paint());
    }
    void drawLayerInContextArray(TiledPageLayer&, const std::vector<ui::GraphicsContext*>& contexts) override
    {
        TileBatchPainter::paint(contexts, paint(), true);
    }
    bool paintsWholeClip() const override { return true; }
    std::atomic<QRgb> colour { 0xffffffff };

private:
    TileBatchPainter::PagePaint paint()
    {
        const QColor now = QColor::fromRgba(colour.load());
        return [now](QPainter& painter, const QRect& clip) { painter.fillRect(clip, now); };
    }
};

class TileBlockLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useTestClock();
        scene = std::make_unique<LayerScene>(painter);
        layer = scene->layer;
        layer->setTileSize(Size(256, 256));
        platform::Clock::advance(0.3);
        drainMain();
        scene->scroller->zoomTo(2, Point(0, 1200));
    }
    void TearDown() override
    {
        layer = nullptr;
        scene.reset();
        platform::Clock::useRealClock();
    }
    // The screen as the tiles show it, in view pixels (zoom 2).
    QImage shownScreen()
    {
        QImage screen(768, 1024, QImage::Format_ARGB32_Premultiplied);
        screen.fill(Qt::black);
        QPainter p(&screen);
        for (const auto& [row, col] : layer->tilePositions()) {
            PageTile* tile = layer->getPageTile(row, col);
            if (tile && tile->contents())
                p.drawImage(QPointF(tile->rcInView().x(), tile->rcInView().y() - 1200), tile->contents()->qimage());
        }
        return screen;
    }
    ColourPainter painter;
    std::unique_ptr<LayerScene> scene;
    ui::RefPtr<TiledPageLayer> layer;
};

} // namespace

TEST_F(TileBlockLayerTest, BatchesPaintedInPlaceShowEveryPartAsLastPainted)
{
    // Canvas rectangles (zoom 2: view = canvas × 2 − the offset), each
    // repainted in its own colour, as one batch of the tiles under it; a
    // batch spans the screen's width, so its tiles share a block. The
    // repeats come back to the memory of the batch before the last.
    const struct {
        Rect canvas;
        QRgb colour;
    } steps[] = {
        { Rect(0, 600, 384, 512), 0xffff0000 },  // the whole screen
        { Rect(0, 700, 384, 100), 0xff00ff00 },  // parts of six tiles
        { Rect(0, 710, 384, 80), 0xff0000ff },   // the same six again
        { Rect(130, 700, 10, 10), 0xff00ffff },  // one of them alone
        { Rect(0, 740, 384, 30), 0xffffff00 },   // into the green's memory: blue around it
        { Rect(0, 600, 384, 512), 0xffff00ff },  // the whole screen: a new layout
        { Rect(0, 600, 384, 512), 0xff808080 },  // and again: the first one's memory
        { Rect(0, 700, 20, 20), 0xff102030 },    // two tiles apart: an L of clips
        { Rect(364, 800, 20, 20), 0xff102030 },
    };
    QImage expected(768, 1024, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::black);
    for (const auto& step : steps) {
        SCOPED_TRACE(QString("colour %1").arg(step.colour, 8, 16).toStdString());
        painter.colour = step.colour;
        const QRect view(int(step.canvas.x() * 2), int(step.canvas.y() * 2) - 1200, int(step.canvas.width() * 2),
                         int(step.canvas.height() * 2));
        {
            QPainter p(&expected);
            p.fillRect(view, QColor::fromRgba(step.colour));
        }
        if (&step == &steps[7]) {
            // Two rectangles in one pass: tiles (5, 0) and (6, 2) only.
            layer->invalidateRect(step.canvas);
            continue;
        }
        if (&step == &steps[0])
            layer->setNeedsDisplay();
        else
            layer->setNeedsDisplayInRegion(RectRegion(step.canvas.toRect()));
        ASSERT_TRUE(waitForIdle(*layer));
        drainMain();
        const QImage shown = shownScreen();
        EXPECT_EQ(differingPixels(shown, expected, 0), 0);
    }
    // Two tiles side by side in the last full batch share its block's rows.
    const QImage a = layer->getPageTile(7, 0)->contents()->qimage();
    const QImage b = layer->getPageTile(7, 1)->contents()->qimage();
    EXPECT_EQ(b.constBits(), a.constBits() + 256 * 4);
}

TEST_F(TileBlockLayerTest, AMostlyReplacedBlockIsCopiedOutAndTheIdleLayerKeepsNoBlock)
{
    painter.colour = 0xffff0000;
    layer->setNeedsDisplay();
    ASSERT_TRUE(waitForIdle(*layer));
    drainMain();
    const QImage before = shownScreen();
    PageTile* kept = layer->getPageTile(4, 0);
    const uchar* inBlock = kept->contents()->qimage().constBits();
    // Most of the screen's tiles repainted apart: the first block mostly unused.
    painter.colour = 0xff0000ff;
    for (int row = 5; row <= 8; ++row) {
        for (int col = 0; col <= 2; ++col) {
            layer->getPageTile(row, col)->addRedrawRect(layer->getPageTile(row, col)->rcInCanvas(), false);
            layer->resume();
            ASSERT_TRUE(waitForIdle(*layer));
        }
    }
    drainMain();
    ASSERT_TRUE(waitForIdle(*layer));
    drainMain();
    EXPECT_NE(kept->contents()->qimage().constBits(), inBlock) << "copied out of the sparse block";
    EXPECT_EQ(kept->contents()->qimage().bytesPerLine(), 256 * 4);
    const QImage after = shownScreen();
    EXPECT_EQ(differingPixels(after.copy(0, 0, 768, 80), before.copy(0, 0, 768, 80), 0), 0) << "row 4 shows as it did";

    platform::Clock::advance(2.1);
    drainMain();
    EXPECT_EQ(layer->keptBlockCount(), 0) << "the idle layer's sweep frees kept blocks";
}
