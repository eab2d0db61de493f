/*
 * Checks which tiles a TiledPageLayer holds, and where they lie, as its page is scrolled, zoomed
 * and given other tile sizes; painted content is not looked at. The fixture puts a 768x1024 view
 * over a 768x3000 page. Tests move the view through the PageScroller or call the layer's tile
 * methods directly, then compare positions, counts and rectangles. Delayed work is brought on by
 * advance(), so a step just short of a delay and one just past it pin the delay down.
 */
#include "tests/webview/WebviewTestSupport.h"

#include <set>

using namespace webviewtest;
using ui::Point;
using ui::Rect;
using ui::Size;

namespace {

class TiledLayerGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the layer exists, so that timers it starts run on the clock that advance()
        // moves.
        platform::Clock::useTestClock();
        layer = idleLayer();
        scroller = std::make_unique<PageScroller>(layer, Size(768, 1024), Size(768, 3000));
        scroller->scrollTo(Point(0, 0));
    }
    void TearDown() override
    {
        // The layer is closed while its scroller still exists; the real clock comes back last,
        // once both are released.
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
    std::set<std::pair<int, int>> positions() const
    {
        auto list = layer->tilePositions();
        return { list.begin(), list.end() };
    }
    // Bounds are inclusive at both ends: block(0, 11, 0, 5) is 12 rows by 6 columns, 72 positions.
    static std::set<std::pair<int, int>> block(int rowFrom, int rowTo, int colFrom, int colTo)
    {
        std::set<std::pair<int, int>> s;
        for (int r = rowFrom; r <= rowTo; ++r)
            for (int c = colFrom; c <= colTo; ++c)
                s.insert({ r, c });
        return s;
    }
    ui::RefPtr<TiledPageLayer> layer;
    std::unique_ptr<PageScroller> scroller;
};

} // namespace

TEST(TiledLayerGrid, TileIndexRoundsTowardsMinusInfinityByWholeTiles)
{
    // The negative cases fit a division cut towards zero and then lowered by one: -1 gives -1, but
    // -128 gives -2, where a plain floor would give -1.
    struct Case {
        double coordinate;
        int index;
    } cases[] = { { -1, -1 }, { 0, 0 }, { 127, 0 }, { 128, 1 }, { -128, -2 }, { 127.9, 0 }, { 300, 2 } };
    for (const Case& c : cases)
        EXPECT_EQ(TiledPageLayer::tileIndex(c.coordinate, 128), c.index) << c.coordinate;
    EXPECT_EQ(TiledPageLayer::tileIndex(50, 128.7), 0);
}

TEST_F(TiledLayerGeometryTest, AScreenOfTilesWithHalfAScreenAroundItClampedToThePage)
{
    EXPECT_EQ(layer->layerCount(), 0) << "scrolling creates no first tiles";
    EXPECT_EQ(layer->rectScreenInView(), Rect(0, 0, 768, 1024));
    EXPECT_EQ(layer->rectVirtualBounds(), Rect(0, 0, 768, 3000));
    PredrawCount predraw, reserve;
    // Half a screen on each side: 768 / 128 = 6 columns give 3, 1024 / 128 = 8 rows give 4. The
    // four predraw sides add up to 14, half of the 28 returned.
    EXPECT_EQ(layer->calcPredrawLayerCount(predraw, reserve), 28);
    EXPECT_EQ(predraw.left, 3);
    EXPECT_EQ(predraw.right, 3);
    EXPECT_EQ(predraw.top, 4);
    EXPECT_EQ(predraw.bottom, 4);
    EXPECT_EQ(reserve.bottom, 4);

    layer->checkPageTilesAndCreate(layer->rectScreenInVirtual());
    // Rows 0 to 7 fill the screen and 4 more lie below it; above and to the sides the page ends,
    // so nothing is added there.
    EXPECT_EQ(positions(), block(0, 11, 0, 5));
    EXPECT_EQ(layer->predrawRound(), 4);
    EXPECT_EQ(layer->sublayers().size(), 72u);
    PageTile* tile = layer->getPageTile(11, 5);
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->rcInView(), Rect(640, 1408, 128, 128));
    EXPECT_EQ(tile->row(), 11);
    EXPECT_EQ(tile->col(), 5);
}

TEST_F(TiledLayerGeometryTest, ScrollingDropsTilesBeyondTheReserveAndAddsTheEnteringRows)
{
    layer->checkPageTilesAndCreate(layer->rectScreenInVirtual());
    PageTile* kept = layer->getPageTile(5, 2);
    scroller->scrollTo(Point(0, 128));
    EXPECT_EQ(positions(), block(0, 12, 0, 5)) << "row 0 is within the reserve";
    scroller->scrollTo(Point(0, 640));
    // At 640 the screen covers rows 5 to 12; 4 more each way give 1 to 16, so row 0 goes.
    EXPECT_EQ(positions(), block(1, 16, 0, 5));
    EXPECT_EQ(layer->getPageTile(5, 2), kept) << "tiles that stay keep their content";
}

TEST_F(TiledLayerGeometryTest, SmallZoomChangesStartNoTimerAndTinyOnesAreIgnored)
{
    scroller->scroll->setZoomScale(1.005);
    EXPECT_FALSE(layer->hasZoomTimer());
    scroller->scroll->setZoomScale(1.00005);
    // Called directly, as no timer would get here. 0.00005 is far more than the float comparison
    // tolerates, so the check below shows that the layer kept its old scale.
    layer->post_zoomScale(*scroller->scroll);
    EXPECT_FLOAT_EQ(layer->scale(), 1.0f);

    scroller->scroll->setZoomScale(1.5);
    EXPECT_TRUE(layer->hasZoomTimer());
    advance(0.4);
    scroller->scroll->setZoomScale(1.6); // restarts the wait
    // Now 0.8 s after the first change but only 0.4 s after the second, so the old scale must
    // still hold; the next 0.11 s completes the wait.
    advance(0.4);
    EXPECT_FLOAT_EQ(layer->scale(), 1.0f);
    advance(0.11);
    EXPECT_FALSE(layer->hasZoomTimer());
    EXPECT_FLOAT_EQ(layer->scale(), 1.6f);
    EXPECT_EQ(layer->rectScreenInVirtual(), layer->rectScreenInView());
}

TEST_F(TiledLayerGeometryTest, AZoomKeepsTheVisibleTilesAsBackgroundUntilTheSweep)
{
    layer->checkPageTilesAndCreate(layer->rectScreenInVirtual());
    scroller->zoomTo(2.0);
    EXPECT_FLOAT_EQ(layer->scale(), 2.0f);
    // Visible canvas {0,0,384,512}: the old tiles under it, rows 0..3 and columns 0..2.
    EXPECT_EQ(layer->backgroundLayerCount(), 12);
    PageTile* fresh = layer->getPageTile(0, 0);
    ASSERT_TRUE(fresh);
    EXPECT_FLOAT_EQ(fresh->scale(), 2.0f);
    EXPECT_EQ(fresh->rcInCanvas(), Rect(0, 0, 64, 64));
    // New tiles lie above every background tile.
    const auto& subs = layer->sublayers();
    auto first = std::find_if(subs.begin(), subs.end(), [&](const auto& s) { return s.get() == fresh; });
    for (auto it = first; it != subs.end(); ++it)
        EXPECT_EQ(static_cast<PageTile*>(it->get())->scale(), 2.0f);

    layer->post_removeAllBackgroundLayers();
    advance(1.9);
    EXPECT_EQ(layer->backgroundLayerCount(), 12);
    advance(0.2);
    EXPECT_EQ(layer->backgroundLayerCount(), 0);
}

TEST_F(TiledLayerGeometryTest, TileSizeChangesResetOnceAfterTheLastOne)
{
    layer->checkPageTilesAndCreate(layer->rectScreenInVirtual());
    layer->setTileSize(Size(128, 128));
    advance(0.3);
    EXPECT_EQ(layer->backgroundLayerCount(), 0) << "the same size does not reset";

    layer->setTileSize(Size(256, 256));
    advance(0.1);
    layer->setTileSize(Size(768, 160));
    // Now 0.25 s after the first new size but 0.15 s after the second: each change starts the wait
    // again, and it ends by 0.21 s after the last.
    advance(0.15);
    EXPECT_EQ(layer->backgroundLayerCount(), 0);
    advance(0.06);
    // One reset: the 128-pixel tiles on screen went to the background once,
    // and the new grid has the last size.
    EXPECT_EQ(layer->backgroundLayerCount(), 48);
    EXPECT_EQ(layer->getBackgroundPageTile(7, 5)->rcInView(), Rect(640, 896, 128, 128));
    EXPECT_EQ(layer->getPageTile(0, 0)->rcInView(), Rect(0, 0, 768, 160));
    // 1024 / 160 = 6.4 puts rows 0 to 6 on screen, with 3 more below. A tile as wide as the page
    // leaves a single column.
    EXPECT_EQ(positions(), block(0, 9, 0, 0));
}

TEST_F(TiledLayerGeometryTest, CountsSkipEmptyEntriesAndClearSceneLeavesNoTiles)
{
    layer->checkPageTilesAndCreate(layer->rectScreenInVirtual());
    layer->removeOutofScreenPageTiles();
    EXPECT_EQ(layer->layerCount(), 48);
    EXPECT_EQ(layer->getPageTile(9, 0), nullptr);
    scroller->zoomTo(2.0);
    // Without background tiles at this point, the zero after clearScene() would prove nothing.
    ASSERT_GT(layer->backgroundLayerCount(), 0);
    layer->clearScene();
    EXPECT_EQ(layer->layerCount(), 0);
    EXPECT_EQ(layer->backgroundLayerCount(), 0);
    EXPECT_TRUE(layer->sublayers().empty());
}
