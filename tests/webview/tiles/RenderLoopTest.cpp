/*
 * Runs a tiled layer with its real render thread and checks what each pass paints, in batches or
 * tile by tile, and which notices follow. The painter and the render delegate record their calls,
 * and a test waits for the thread to go idle, drains the main queue and compares. A pass observer
 * stops the render thread at chosen points, so that marks, closing or late pictures meet a pass at
 * exactly that moment. The test has to keep serving the main thread while it waits, because the
 * render thread calls into it synchronously.
 */
#include "tests/webview/WebviewTestSupport.h"

#include "foundation/thread/ShellThread.h"
#include "webview/tiles/LiveTiledLayers.h"
#include "webview/tiles/SyncEvent.h"
#include "webview/tiles/TileContext.h"

#include <functional>
#include <map>
#include <utility>

using namespace webviewtest;
using ui::Point;
using ui::Rect;
using ui::Size;

namespace {

// Keeps both kinds of notice in one list, so a test sees their order as well as their number.
class RecordingRenderDelegate : public RenderNotifyDelegate {
public:
    void didEndSyncRefresh(TiledPageLayer&) override { calls.push_back("sync"); }
    void didEndWholeScreenRender(TiledPageLayer&) override { calls.push_back("whole"); }
    std::vector<std::string> calls;
};

class RenderLoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useTestClock();
        layer = idleLayer();
        layer->setContentDrawDelegate(&painter);
        layer->setRenderDelegate(&notices);
        // A 768 × 1024 screen of 128-pixel tiles shows 6 columns by 8 rows, which is 48 tiles; the
        // 3000 px of contents leave rows below it to paint ahead.
        scroller = std::make_unique<PageScroller>(layer, Size(768, 1024), Size(768, 3000));
        scroller->scrollTo(Point(0, 0));
    }
    void TearDown() override
    {
        // The layer is closed while the scroller, the painter and the delegate still exist, since
        // it was given pointers to the last two. The real clock comes back last.
        closeLayer(layer);
        scroller.reset();
        layer = nullptr;
        platform::Clock::useRealClock();
    }
    RecordingPainter painter;
    RecordingRenderDelegate notices;
    ui::RefPtr<TiledPageLayer> layer;
    std::unique_ptr<PageScroller> scroller;
};

} // namespace

TEST_F(RenderLoopTest, AnEmptyPassCallsThePainterOnceWithNoContextsThenPauses)
{
    layer->resume();
    // Waits for both, as the batch is recorded before the layer is suspended.
    ASSERT_TRUE(pumpUntil([&] { return painter.batches().size() == 1 && layer->isSuspend(); }));
    EXPECT_EQ(painter.batches(), std::vector<size_t> { 0 });
    EXPECT_EQ(painter.singles(), 0);
    EXPECT_TRUE(notices.calls.empty());
}

TEST_F(RenderLoopTest, ScreenInOneBatchThenRingsOneTilePerSideAndPass)
{
    layer->setNeedsDisplay();
    ASSERT_TRUE(waitForIdle(*layer));
    drainMain();
    const std::vector<size_t> batches = painter.batches();
    ASSERT_FALSE(batches.empty());
    EXPECT_EQ(batches.front(), 48u) << "the visible tiles, in one call";
    // Rows 8..11 ahead of the screen, one tile per pass: the bottom side walks
    // left to right; nothing lies right of column 5 or above row 0.
    const std::vector<Rect> singles = painter.singleClips();
    // Four rows of six tiles. Row 8 starts at 8 × 128 = 1024, and the seventh single is the first
    // tile of row 9, at 1152.
    ASSERT_EQ(singles.size(), 24u);
    EXPECT_EQ(singles[0], Rect(0, 1024, 128, 128));
    EXPECT_EQ(singles[1], Rect(128, 1024, 128, 128));
    EXPECT_EQ(singles[6], Rect(0, 1152, 128, 128));
    EXPECT_EQ(notices.calls, std::vector<std::string> { "whole" }) << "single tiles send nothing";
    for (const auto& [row, col] : layer->tilePositions()) {
        EXPECT_EQ(layer->getPageTile(row, col)->state(), PageTile::Clean) << row << "," << col;
        EXPECT_TRUE(layer->getPageTile(row, col)->contents()) << row << "," << col;
    }
}

TEST_F(RenderLoopTest, SyncMarkedAndInnerTilesGoInABatchThatIsNotTheWholeScreen)
{
    layer->setNeedsDisplay();
    ASSERT_TRUE(waitForIdle(*layer));
    // The painter has already recorded the first screen, so what follows is measured from these
    // counts.
    const size_t batchesBefore = painter.batches().size();
    const int singlesBefore = painter.singles();
    notices.calls.clear();

    // Tile 2,2 covers 256..384 and tile 3,3 covers 384..512, so each mark falls on its own tile.
    // Only the first is marked sync, yet both go into one batch because both are on the screen.
    layer->getPageTile(2, 2)->addRedrawRect(Rect(300, 300, 10, 10), true);
    layer->getPageTile(3, 3)->addRedrawRect(Rect(400, 400, 10, 10), false);
    layer->resume();
    ASSERT_TRUE(waitForIdle(*layer));
    drainMain();
    const auto batches = painter.batches();
    ASSERT_GT(batches.size(), batchesBefore);
    EXPECT_EQ(batches[batchesBefore], 2u);
    EXPECT_EQ(painter.singles(), singlesBefore);
    EXPECT_EQ(painter.batchClips().back(), Rect(400, 400, 10, 10));
    // Two tiles out of 48 are not the whole screen, so the notice is the sync one.
    EXPECT_EQ(notices.calls, std::vector<std::string> { "sync" });
}

TEST_F(RenderLoopTest, AMarkMadeAsThePassDecidesToPauseIsStillPainted)
{
    layer->setNeedsDisplay();
    ASSERT_TRUE(waitForIdle(*layer));
    PageTile* tile = layer->getPageTile(3, 3);
    bool marked = false;
    // The main thread marks the tile and resumes the still running thread
    // (which does nothing) after the pass found nothing to paint.
    layer->setPassObserverForTesting([&](TiledPageLayer::PassPoint point) {
        // Marks once only: a mark before every pause would keep the thread from ever going idle.
        if (point != TiledPageLayer::PassPoint::BeforePause || marked)
            return;
        marked = true;
        // The render thread waits here until the main thread has marked and resumed, so both
        // surely happen between its last look for work and its pause. Were the mark lost there,
        // the tile would stay dirty with nobody left to wake the thread.
        ShellThread::instance().performSync([&] {
            tile->addRedrawRect(tile->rcInCanvas(), false);
            layer->resume_thread_ifneed();
        });
    });
    // A small mark elsewhere gives the thread a pass to run, at whose end it reaches the observer.
    layer->getPageTile(0, 0)->addRedrawRect(Rect(0, 0, 10, 10), false);
    layer->resume();
    ASSERT_TRUE(pumpUntil([&] { return marked; }));
    EXPECT_TRUE(pumpUntil([&] { return tile->state() == PageTile::Clean; }, 5));
    ASSERT_TRUE(waitForIdle(*layer));
    // The observer refers to locals of this test and must be gone before they are.
    layer->setPassObserverForTesting(nullptr);
}

TEST_F(RenderLoopTest, CloseWhileABatchCollectsPaintsAndAppliesNothing)
{
    layer->setNeedsDisplay();
    ASSERT_TRUE(waitForIdle(*layer));
    const size_t batchesBefore = painter.batches().size();
    std::vector<ui::RefPtr<PageTile>> tiles;
    for (int col = 0; col < 6; ++col) {
        tiles.push_back(layer->getPageTile(0, col));
        // Drops the picture first, so that any contents found at the end could only have come from
        // the closed batch.
        tiles.back()->freeDisplay();
        tiles.back()->addRedrawRect(tiles.back()->rcInCanvas(), false);
    }
    int collected = 0;
    layer->setPassObserverForTesting([&](TiledPageLayer::PassPoint point) {
        // The count rises only for collected tiles. The third one closes the layer from the main
        // thread while the render thread waits, with three of the six tiles still to come.
        if (point == TiledPageLayer::PassPoint::TileCollected && ++collected == 3)
            ShellThread::instance().performSync([&] { layer->close(); });
    });
    layer->resume();
    ASSERT_TRUE(pumpUntil([&] { return !layer->hasThread(); }));
    drainMain();
    // Still three: collecting stopped at the close. The contexts already collected must be
    // released too, hence the live count of zero below.
    EXPECT_EQ(collected, 3);
    EXPECT_EQ(painter.batches().size(), batchesBefore);
    for (auto& tile : tiles)
        EXPECT_FALSE(tile->contents());
    EXPECT_EQ(TileContext::liveCount(), 0);
    EXPECT_EQ(layer->layerCount(), 0);
}

// Runs `duringFirstBatch` on the main thread while its first batch of tiles
// is painted, then paints as the recording painter does.
class PainterThatWaitsOnce : public RecordingPainter {
public:
    void drawLayerInContextArray(TiledPageLayer& layer, const std::vector<ui::GraphicsContext*>& contexts) override
    {
        RecordingPainter::drawLayerInContextArray(layer, contexts);
        // An empty batch does not use up the callback. The exchange clears it before it runs, so
        // it runs once. By then the batch is painted but not yet applied, which is where a zoom
        // can overtake it.
        if (!contexts.empty() && duringFirstBatch)
            ShellThread::instance().performSync(std::exchange(duringFirstBatch, nullptr));
    }
    std::function<void()> duringFirstBatch;
};

TEST_F(RenderLoopTest, AScreenBatchAZoomTookOffTheScreenIsNoWholeScreenRender)
{
    PainterThatWaitsOnce zoomed;
    layer->setContentDrawDelegate(&zoomed);
    zoomed.duringFirstBatch = [&] { scroller->zoomTo(2.0); };
    layer->setNeedsDisplay();
    ASSERT_TRUE(waitForIdle(*layer));
    drainMain();
    // The old scale's pictures went to tiles behind the new ones; only the
    // new scale's screen makes the whole-screen render.
    EXPECT_EQ(notices.calls, (std::vector<std::string> { "sync", "whole" }));
    for (const auto& [row, col] : layer->tilePositions()) {
        EXPECT_EQ(layer->getPageTile(row, col)->scale(), 2.0f) << row << "," << col;
        EXPECT_TRUE(layer->getPageTile(row, col)->contents()) << row << "," << col;
    }
    // zoomed ends with this test, before the layer is closed in TearDown, so the layer gets the
    // fixture's painter back.
    layer->setContentDrawDelegate(&painter);
}

TEST_F(RenderLoopTest, EndingAllLayersStopsEveryRenderThreadPaintingOrAsleep)
{
    ui::RefPtr<TiledPageLayer> asleep = idleLayer();
    layer->setNeedsDisplay(); // the screen and the rings ahead are being painted
    LiveTiledLayers::endAll();
    EXPECT_TRUE(layer->isFinished());
    EXPECT_TRUE(asleep->isFinished());
    EXPECT_TRUE(layer->requestExit());
    // The layers let go of their threads before the wait: the end notices,
    // served during it or later, find nothing to delete.
    EXPECT_FALSE(layer->hasThread());
    EXPECT_FALSE(asleep->hasThread());
    drainMain();
    // TearDown closes only the fixture's own layer.
    closeLayer(asleep);
}

namespace {

// Tells the test when the render thread is about to pause: everything it
// was asked to pack is packed and posted.
class PauseSignal {
public:
    // Has to be made before the work is asked for, or the pause could come before anyone listens.
    explicit PauseSignal(TiledPageLayer& layer) : m_layer(layer)
    {
        m_layer.setPassObserverForTesting([this](TiledPageLayer::PassPoint point) {
            if (point == TiledPageLayer::PassPoint::BeforePause)
                m_paused.set();
        });
    }
    // The observer holds this object's address, so it is taken off before the event goes.
    ~PauseSignal() { m_layer.setPassObserverForTesting(nullptr); }
    // Blocks without serving the main queue, so the packed pictures stay queued there until the
    // test drains it.
    bool wait() { return m_paused.wait(30000) == 0; }

private:
    TiledPageLayer& m_layer;
    SyncEvent m_paused { false, false };
};

} // namespace

// The packed pictures reach the main thread later: a tile whose picture
// changed meanwhile keeps the new one, and showing the layer first drops them.
TEST_F(RenderLoopTest, PackedPicturesArrivingLateReplaceNothingNewer)
{
    layer->setNeedsDisplay();
    ASSERT_TRUE(waitForIdle(*layer));
    drainMain();
    const std::vector<std::pair<int, int>> positions = layer->tilePositions();
    ASSERT_FALSE(positions.empty());
    std::map<std::pair<int, int>, ui::Image*> shown;

    struct Case {
        const char* name;
        bool showFirst;
    };
    for (const Case& c : { Case { "a new picture meanwhile", false }, Case { "shown before they arrive", true } }) {
        // Noted afresh for each case, as the round before has changed the pictures.
        for (const auto& [row, col] : positions)
            shown[std::make_pair(row, col)] = layer->getPageTile(row, col)->contents().get();
        PauseSignal paused(*layer);
        layer->parkTilePictures();
        ASSERT_TRUE(paused.wait()) << c.name;
        PageTile* changed = layer->getPageTile(positions[0].first, positions[0].second);
        // Same pixels in a new image object: the check below compares objects, so it can tell this
        // picture from the old one.
        ui::RefPtr<ui::Image> newer = ui::Image::imageWithQImage(QImage(changed->contents()->qimage()));
        changed->applyContent(newer);
        if (c.showFirst)
            layer->unparkTilePictures();
        drainMain();
        EXPECT_EQ(changed->contents(), newer) << c.name;
        EXPECT_FALSE(changed->isPictureParked()) << c.name;
        shown[positions[0]] = newer.get();
        // Starts at 1 because tile 0 got the newer picture. The others are parked without contents
        // if the packed pictures arrived, and keep their contents if the layer was shown first.
        for (size_t i = 1; i < positions.size(); ++i) {
            PageTile* tile = layer->getPageTile(positions[i].first, positions[i].second);
            EXPECT_EQ(tile->isPictureParked(), !c.showFirst) << c.name;
            EXPECT_EQ(bool(tile->contents()), c.showFirst) << c.name;
        }
        layer->unparkTilePictures();
        for (const auto& [row, col] : positions) {
            PageTile* tile = layer->getPageTile(row, col);
            ASSERT_TRUE(tile->contents()) << c.name;
            // Only here must the objects be the same. In the other case the pictures went through
            // packing, so it is enough that each tile has one again.
            if (c.showFirst)
                EXPECT_EQ(tile->contents().get(), shown[std::make_pair(row, col)]) << c.name << ": the same pictures, never unpacked";
        }
    }
}
