#include "tests/webview/WebviewTestSupport.h"

#include "port/RectRegion.h"
#include "webview/tiles/TickCount.h"

#include <set>

using namespace webviewtest;
using ui::Point;
using ui::Rect;
using ui::Size;

namespace {

class TileInvalidationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useTestClock();
        layer = idleLayer();
        layer->setContentDrawDelegate(&painter);
        scroller = std::make_unique<PageScroller>(layer, Size(768, 1024), Size(768, 3000));
        scroller->scrollTo(Point(0, 0));
    }
    void TearDown() override
    {
        closeLayer(layer);
        scroller.reset();
        layer = nullptr;
        platform::Clock::useRealClock();
    }
    void advance(double seconds)
    {
        platform::Clock::advance(seconds);
        drainMain();
    }
    // Tiles made and cleaned by hand while the thread sleeps.
    void cleanTiles()
    {
        layer->checkPageTilesAndCreate(layer->rectScreenInVirtual());
        for (const auto& [row, col] : layer->tilePositions()) {
            PageTile* tile = layer->getPageTile(row, col);
            tile->getSafeNeedRedrawRectForDrawing();
            tile->endPrepareContext(nullptr, false);
        }
    }
    RecordingPainter painter;
    ui::RefPtr<TiledPageLayer> layer;
    std::unique_ptr<PageScroller> scroller;
};

} // namespace

TEST(TickCount, MovesWithTheClockAndWrapsAt32Bits)
{
    platform::Clock::useTestClock();
    setTickCountForTesting(0xFFFFFF00u);
    platform::Clock::advance(0.2555);
    EXPECT_EQ(tickCountMs(), 0xFFFFFF00u + 255u);
    platform::Clock::advance(0.1);
    EXPECT_EQ(tickCountMs(), uint32_t(0xFFFFFF00u + 355u)); // past 2^32
    platform::Clock::useRealClock();
}

TEST_F(TileInvalidationTest, ThrottledWholeScreenInvalidationsRunOncePer300Ms)
{
    const uint32_t t = 5000;
    setTickCountForTesting(t);
    layer->setNeedsDisplayWaitScreen(false);
    EXPECT_EQ(layer->lastInvalidateTime(), t);
    ASSERT_TRUE(waitForIdle(*layer));
    const size_t batches = painter.batches().size();

    // The tick clock moves alone here, so each deferral has its own fire time.
    setTickCountForTesting(t + 120);
    layer->setNeedsDisplayWaitScreen(false);
    EXPECT_TRUE(layer->isPause()) << "deferred: the thread is not resumed";
    EXPECT_FALSE(layer->haveLayerNeedRepaint());
    setTickCountForTesting(t + 200);
    layer->setNeedsDisplayWaitScreen(false); // replaces the 0.18 s deferral with 0.1 s
    EXPECT_EQ(layer->lastInvalidateTime(), t);
    advance(0.099);
    EXPECT_FALSE(layer->haveLayerNeedRepaint());
    advance(0.002);
    EXPECT_TRUE(layer->haveLayerNeedRepaint() || painter.batches().size() > batches);
    ASSERT_TRUE(waitForIdle(*layer));
    const size_t afterDeferred = painter.batches().size();
    EXPECT_GT(afterDeferred, batches);
    advance(0.1); // where the cancelled 0.18 s deferral would have fired
    EXPECT_TRUE(layer->isSuspend());
    EXPECT_FALSE(layer->haveLayerNeedRepaint());
    EXPECT_EQ(painter.batches().size(), afterDeferred);

    setTickCountForTesting(t + 300);
    layer->setNeedsDisplayWaitScreen(false);
    EXPECT_EQ(layer->lastInvalidateTime(), t + 300) << "300 ms later it runs at once";
}

TEST_F(TileInvalidationTest, TheThrottleCountsAcrossTheWrapAndTheFirstCallAlwaysRuns)
{
    setTickCountForTesting(50); // below 300 from the clock's start
    layer->setNeedsDisplayWaitScreen(false);
    EXPECT_EQ(layer->lastInvalidateTime(), 50u);

    const uint32_t t = 0xFFFFFFFFu - 99u;
    setTickCountForTesting(t);
    layer->setNeedsDisplayWaitScreen(false);
    EXPECT_EQ(layer->lastInvalidateTime(), t);
    setTickCountForTesting(t + 120); // 20 after the wrap
    layer->setNeedsDisplayWaitScreen(false);
    EXPECT_EQ(layer->lastInvalidateTime(), t);
    setTickCountForTesting(t + 300);
    layer->setNeedsDisplayWaitScreen(false);
    EXPECT_EQ(layer->lastInvalidateTime(), uint32_t(t + 300));
}

TEST_F(TileInvalidationTest, ARectangleMarksTheExistingTilesUnderItAtTheGridScale)
{
    scroller->zoomTo(2.0);
    cleanTiles();
    layer->invalidateRect(Rect(60, 0, 10, 10)); // {120, 0, 20, 20} in grid space
    EXPECT_EQ(layer->getPageTile(0, 0)->rcNeedRedrawInCanvas(), Rect(60, 0, 4, 10));
    EXPECT_EQ(layer->getPageTile(0, 1)->rcNeedRedrawInCanvas(), Rect(64, 0, 6, 10));
    EXPECT_EQ(layer->getPageTile(1, 0)->state(), PageTile::Clean);

    // Three rectangles: each marks its own tiles; a tile under two gets the union.
    RectRegion region;
    region.add(QRect(10, 10, 5, 5));
    region.add(QRect(40, 40, 10, 10));
    region.add(QRect(200, 10, 4, 4));
    layer->invalidateRegion(region);
    EXPECT_EQ(layer->getPageTile(0, 0)->rcNeedRedrawInCanvas(), Rect(10, 0, 54, 50));
    EXPECT_EQ(layer->getPageTile(0, 3)->rcNeedRedrawInCanvas(), Rect(200, 10, 4, 4));

    // Far from the screen there are no tiles, and none are made.
    const int tiles = layer->layerCount();
    layer->invalidateRect(Rect(0, 2900, 50, 50));
    EXPECT_EQ(layer->layerCount(), tiles);
}

TEST_F(TileInvalidationTest, WholeScreenMarksTheVisiblePartsAndRebuildsTheRest)
{
    layer->setNeedsDisplay();
    ASSERT_TRUE(waitForIdle(*layer));
    scroller->scrollTo(Point(0, 64));
    ASSERT_TRUE(waitForIdle(*layer));
    PageTile* offscreen = layer->getPageTile(10, 0);
    const size_t batchesBefore = painter.batches().size();
    const size_t clipsBefore = painter.batchClips().size();
    const size_t singlesBefore = painter.singleClips().size();

    layer->setNeedsDisplay();
    ASSERT_TRUE(waitForIdle(*layer));
    drainMain();
    EXPECT_NE(layer->getPageTile(10, 0), offscreen) << "pre-drawn tiles are made again";
    ASSERT_GT(painter.batches().size(), batchesBefore);
    EXPECT_EQ(painter.batches()[batchesBefore], 54u);
    const auto clips = painter.batchClips();
    std::vector<Rect> batch(clips.begin() + std::ptrdiff_t(clipsBefore), clips.begin() + std::ptrdiff_t(clipsBefore + 54));
    EXPECT_EQ(batch.front(), Rect(0, 64, 128, 64));
    EXPECT_EQ(batch[6], Rect(0, 128, 128, 128));
    EXPECT_EQ(batch.back(), Rect(640, 1024, 128, 64));
    // The rebuilt tiles ahead of the screen are painted whole, one by one.
    const auto singles = painter.singleClips();
    ASSERT_GT(singles.size(), singlesBefore);
    EXPECT_EQ(singles[singlesBefore], Rect(0, 1152, 128, 128));
}

TEST_F(TileInvalidationTest, AnEmptyRegionChangesNothingButWakesTheThread)
{
    layer->setNeedsDisplay();
    ASSERT_TRUE(waitForIdle(*layer));
    const size_t batches = painter.batches().size();
    layer->setNeedsDisplayInRegion(RectRegion());
    ASSERT_TRUE(pumpUntil([&] { return painter.batches().size() > batches && layer->isSuspend(); }));
    EXPECT_EQ(painter.batches()[batches], 0u);
}

namespace {

// Tells the layer which engine paint its draws made.
class StampingPainter : public RecordingPainter {
public:
    uint64_t lastPaintStamp() const override { return stamp.load(); }
    std::atomic<uint64_t> stamp { 0 };
};

} // namespace

// An engine repaint notice raised before the end of paint N asks nothing of
// a tile whose shown picture paint N or a later one drew wholly under it; at
// a fractional scale a page pixel on a tile edge is decided for each tile.
TEST_F(TileInvalidationTest, ANoticeSkipsOnlyTilesDrawnUnderItAfterItWasRaised)
{
    StampingPainter stamping;
    layer->setContentDrawDelegate(&stamping);
    scroller->zoomTo(1.5); // rows of 128 pixels: 85.33 page units
    const double row = 128 / 1.5;
    stamping.stamp = 7;
    layer->setNeedsDisplay();
    ASSERT_TRUE(waitForIdle(*layer));
    drainMain();
    // Paint 9 draws row 1 whole and a strip of row 2.
    layer->invalidateRect(Rect(0, row, 768, row));
    layer->invalidateRect(Rect(0, 2 * row + 40, 768, 20));
    stamping.stamp = 9;
    layer->setNeedsDisplayInRegion(RectRegion());
    ASSERT_TRUE(waitForIdle(*layer));
    drainMain();

    const uint64_t unknown = RectRegion::kUnknownPaint;
    struct Case {
        const char* name;
        Rect notice;
        uint64_t raisedBefore;
        bool dirty[3]; // rows 0, 1, 2 of column 0
    } cases[] = {
        { "raised before the end of paint 7", Rect(10, 20, 5, 5), 7, { false, false, false } },
        { "raised after paint 7", Rect(10, 20, 5, 5), 8, { true, false, false } },
        { "not an engine notice", Rect(10, 20, 5, 5), unknown, { true, false, false } },
        { "a page pixel on the edge of rows 0 and 1", Rect(10, 85, 5, 1), 8, { true, false, false } },
        { "in row 2's strip drawn by paint 9", Rect(10, 2 * row + 45, 5, 5), 8, { false, false, false } },
        { "in row 2 beside that strip", Rect(10, 2 * row + 10, 5, 5), 8, { false, false, true } },
        { "raised after paint 9", Rect(10, row + 10, 5, 5), 10, { false, true, false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int r = 0; r < 3; ++r)
            layer->getPageTile(r, 0)->getAndResetInvalidateRect();
        layer->invalidateRect(c.notice, c.raisedBefore);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(layer->getPageTile(r, 0)->rcNeedRedrawInCanvas().height() > 0, c.dirty[r]) << "row " << r;
    }

    // A notice can reach the tile before its paint's picture does (single
    // draws are posted): the picture then settles what it shows.
    struct Late {
        const char* name;
        uint64_t raisedBefore;
        uint64_t pictureStamp;
        bool wholeTile; // else the picture drew only the top 10 units
        bool dirtyAfter;
    } lates[] = {
        { "the notice's paint", 12, 12, true, false },
        { "a later paint", 12, 13, true, false },
        { "an earlier paint", 12, 11, true, true },
        { "not a notice", RectRegion::kUnknownPaint, 13, true, true },
        { "the paint drew only part of it", 12, 12, false, true },
    };
    PageTile* tile = layer->getPageTile(0, 0);
    for (const Late& c : lates) {
        SCOPED_TRACE(c.name);
        tile->getAndResetInvalidateRect();
        tile->takePicture({ ui::RefPtr<PageTile>(tile), tile->contents(), 0, Rect() }); // no paint known
        layer->invalidateRect(Rect(10, 20, 5, 5), c.raisedBefore);
        ASSERT_EQ(tile->state(), PageTile::Dirty);
        const Rect whole = tile->rcInCanvas();
        tile->takePicture({ ui::RefPtr<PageTile>(tile), tile->contents(), c.pictureStamp,
                            c.wholeTile ? whole : Rect(whole.x(), whole.y(), whole.width(), 10) });
        EXPECT_EQ(tile->state() != PageTile::Clean, c.dirtyAfter);
    }
    for (int r = 0; r < 3; ++r)
        layer->getPageTile(r, 0)->getAndResetInvalidateRect();
    layer->setContentDrawDelegate(&painter);
}
