// The tiled layer over a real engine page served on loopback: what the
// window composes equals one direct paint of the same area.
#include "tests/webview/EnginePage.h"
#include "tests/webview/WebviewTestSupport.h"

#include "foundation/thread/IThreadCmdHandler.h"
#include "foundation/thread/ShellThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "port/RectRegion.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <map>
#include <set>

using namespace webviewtest;
using ui::Point;
using ui::Rect;
using ui::Size;

namespace {

// Counts the layer's render notices. The count keeps growing during a test, so a test that waits
// for a further repaint notes whole first and waits until it exceeds that value.
class WholeScreenNotices : public RenderNotifyDelegate {
public:
    void didEndWholeScreenRender(TiledPageLayer&) override { ++whole; }
    void didEndSyncRefresh(TiledPageLayer&) override { ++sync; }
    int whole = 0, sync = 0;
};

// Runs a real engine page through the tiled layer in a window. show() brings a fixture page to a
// settled, fully painted state, and composedAndDirect() then yields the window's picture and a
// direct paint of the same area to compare. The peer that serves the pages is shared by the suite;
// the page, layer and window are new for each test.
class TiledPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The directory comes first because the peer writes its request log into it; the teardown
        // deletes the two in the opposite order.
        s_logs = new testsupport::TempDir;
        s_peer = new testsupport::HttpPeer;
        ASSERT_TRUE(s_peer->start(s_logs->file("requests.log"), testsupport::fixturePath("webview"))) << s_peer->error();
    }
    static void TearDownTestSuite()
    {
        delete s_peer;
        delete s_logs;
    }
    void SetUp() override
    {
        platform::Clock::useTestClock();
        ui::Screen::mainScreen().reset();
        window = ui::makeRef<ui::Window>(ui::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        layer = idleLayer();
        layer->setRenderDelegate(&notices);
    }
    void TearDown() override
    {
        // The layer holds plain pointers to notices and the painter, so it is closed and released
        // before the painter goes. The painter in turn refers to the page and goes before it.
        closeLayer(layer);
        // Null when show() was not called or an assertion in it failed before the scroller was
        // made.
        if (scroller)
            scroller->scroll->removeFromSuperview();
        scroller.reset();
        layer = nullptr;
        painter.reset();
        page.reset();
        window = nullptr;
        ui::Application::shared().reset();
        platform::Clock::useRealClock();
    }

    // Loads the fixture, puts the layer in a scroll view at the zoom and offset
    // and waits until the screen and the tiles ahead of it are painted and faded in.
    void show(const std::string& file, int layoutWidth, double zoom, Size tile, Point offset,
              EnginePage::PageFactory factory = {})
    {
        page = std::make_unique<EnginePage>(layoutWidth, std::move(factory));
        const QUrl url(QString::fromStdString(s_peer->url("/" + file)));
        // The load is handed a way to wait that keeps the main loop turning until the page is
        // done.
        ASSERT_TRUE(page->load(url, [](const std::function<bool()>& done) { return pumpUntil(done); }));
        // In layout units, before zoom; composedAndDirect() multiplies by the zoom to get view
        // pixels.
        pageSize = Size(page->contentsSize());
        painter = std::make_unique<EnginePagePainter>(*page);
        layer->setContentDrawDelegate(painter.get());
        scroller = std::make_unique<PageScroller>(layer, Size(768, 1024), pageSize);
        window->addSubview(scroller->scroll);
        layer->setTileSize(tile);
        platform::Clock::advance(0.21); // the tile-size reset, with no tiles yet: nothing
        drainMain();
        scroller->zoomTo(zoom, offset);
        layer->setNeedsDisplay();
        // The count starts at zero for each test, so the first whole-screen notice ends this wait.
        // The tiles ahead of the screen may still be unpainted then, which is why the idle wait
        // follows.
        ASSERT_TRUE(pumpUntil([&] { return notices.whole > 0; }));
        ASSERT_TRUE(waitForIdle(*layer));
        drainMain();
        // The test clock has to be moved past the fade: tiles still part transparent would compose
        // to other colours than the direct paint.
        platform::Clock::advance(PageTile::fadeDuration + 0.01);
        drainMain();
    }

    // The visible part of the page, in view pixels, composed and painted directly.
    std::pair<QImage, QImage> composedAndDirect(double zoom, Point offset)
    {
        const QImage composed = ui::Compositor::compose(*window);
        // The offset is in view pixels, the canvas in page units: offset (200, 900) at zoom 2 is
        // the canvas {100, 450, 384, 512}.
        const Rect canvas(offset.x() / zoom, offset.y() / zoom, 768 / zoom, 1024 / zoom);
        const QImage direct = page->renderDirect(canvas, zoom);
        // Cuts both pictures to where the page ends if that lies inside the view, so that what
        // shows beyond the page is not compared.
        const int w = std::min(768, int(pageSize.width() * zoom - offset.x()));
        const int h = std::min(1024, int(pageSize.height() * zoom - offset.y()));
        return { composed.copy(0, 0, w, h), direct.copy(0, 0, w, h) };
    }

    static testsupport::TempDir* s_logs;
    static testsupport::HttpPeer* s_peer;
    ui::RefPtr<ui::Window> window;
    ui::RefPtr<TiledPageLayer> layer;
    std::unique_ptr<EnginePage> page;
    std::unique_ptr<EnginePagePainter> painter;
    std::unique_ptr<PageScroller> scroller;
    WholeScreenNotices notices;
    Size pageSize;
};

testsupport::TempDir* TiledPageTest::s_logs = nullptr;
testsupport::HttpPeer* TiledPageTest::s_peer = nullptr;

} // namespace

TEST_F(TiledPageTest, StripsAtZoomOneComposeToTheDirectPaint)
{
    show("long.html", 768, 1.0, Size(768, 160), Point(0, 0));
    EXPECT_EQ(pageSize, Size(768, 3000));
    EXPECT_TRUE(painter->flagSeenWhilePainting());
    // The flag must be down again after painting, not only raised during it.
    EXPECT_EQ(CoreThreadContext::instance().flags() & CoreThreadContext::PaintingFlag, 0u);
    auto [composed, direct] = composedAndDirect(1.0, Point(0, 0));
    EXPECT_EQ(differingPixels(composed, direct), 0);

    // Scrolled by more than a screen: the new strips are painted and match too.
    scroller->scrollTo(Point(0, 1500));
    ASSERT_TRUE(waitForIdle(*layer));
    drainMain();
    // The view now shows rows 9 to 15, and strips that have just come in have their own fade to
    // finish.
    platform::Clock::advance(PageTile::fadeDuration + 0.01);
    drainMain();
    auto [later, laterDirect] = composedAndDirect(1.0, Point(0, 1500));
    EXPECT_EQ(differingPixels(later, laterDirect), 0);
}

TEST_F(TiledPageTest, SquareTilesAtZoomTwoComposeToTheDirectPaint)
{
    // In view pixels, chosen off the 256-pixel grid: the view runs from 200 to 968 across and 900
    // to 1924 down, so it cuts through the tiles at all four edges.
    const Point offset(200, 900);
    show("long.html", 768, 2.0, Size(256, 256), offset);
    EXPECT_FLOAT_EQ(layer->scale(), 2.0f);
    auto [composed, direct] = composedAndDirect(2.0, offset);
    EXPECT_EQ(differingPixels(composed, direct), 0) << "a batch painted once through a scratch image";

    painter->setScratch(false);
    // show() has already raised the count, so the wait must be for a value above this one, or it
    // would end before the repaint.
    const int whole = notices.whole;
    layer->setNeedsDisplay();
    ASSERT_TRUE(pumpUntil([&] { return notices.whole > whole; }));
    ASSERT_TRUE(waitForIdle(*layer));
    drainMain();
    auto [again, againDirect] = composedAndDirect(2.0, offset);
    EXPECT_EQ(differingPixels(again, againDirect), 0) << "each tile painted on its own";
}

// The engine thread keeps its batch scratch from batch to batch; the layer's
// idle sweep lets it go, and the batch after that paints as before.
TEST_F(TiledPageTest, TheIdleSweepLetsTheBatchScratchGoAndTheNextBatchPaintsRight)
{
    const Point offset(200, 900);
    show("long.html", 768, 2.0, Size(256, 256), offset);
    auto scratchBytes = [] {
        size_t bytes = 0;
        // Read on the engine thread, which keeps the scratch. The call is synchronous, so the
        // local it writes to is still there.
        EnginePage::engine()->performSync([&] { bytes = TileBatchPainter::scratchBytes(); });
        return bytes;
    };
    // Only the visible part of the screen's tiles is dirty now, and they
    // stick out past it sideways: such a batch paints through the scratch.
    auto repaintScreen = [&] {
        const int whole = notices.whole;
        layer->setNeedsDisplay();
        ASSERT_TRUE(pumpUntil([&] { return notices.whole > whole; }));
        ASSERT_TRUE(waitForIdle(*layer));
        drainMain();
    };
    repaintScreen();
    ASSERT_GT(scratchBytes(), 0u) << "the screen was painted in batches";
    platform::Clock::advance(1.5);
    drainMain();
    EXPECT_GT(scratchBytes(), 0u) << "kept until the layer has idled 2 s";
    // 1.5 s and 0.6 s make 2.1 s, just past the 2 s of idling.
    platform::Clock::advance(0.6);
    drainMain();
    EXPECT_EQ(scratchBytes(), 0u);

    repaintScreen();
    EXPECT_GT(scratchBytes(), 0u);
    auto [composed, direct] = composedAndDirect(2.0, offset);
    EXPECT_EQ(differingPixels(composed, direct), 0);
}

TEST_F(TiledPageTest, AWidePageAtItsFitZoomDiffersOnlyAtTileEdges)
{
    // 0.384. A 128-pixel tile then covers 333.33 page units, so tile edges fall between whole
    // units and pixels there may be rounded differently from a single paint.
    const double fit = 768.0 / 2000.0;
    show("wide.html", 2000, fit, Size(128, 128), Point(0, 0));
    EXPECT_EQ(pageSize.width(), 2000);
    auto [composed, direct] = composedAndDirect(fit, Point(0, 0));
    const int differing = differingPixels(composed, direct);
    // At most one pixel in a hundred: 7864 for a full 768 by 1024 picture.
    EXPECT_LE(differing, composed.width() * composed.height() / 100) << differing << " pixels";
}

TEST_F(TiledPageTest, ARecolouredBlockRepaintsOnlyTheTilesUnderIt)
{
    show("recolor.html", 768, 1.0, Size(128, 128), Point(0, 0));
    page->onRepaint([layer = layer](const QRect& rect) {
        // The tile work is posted to the main loop rather than done inside the repaint callback.
        // The lambdas hold their own reference to the layer, so a post that runs late still finds
        // it.
        platform::RunLoop::main().post([layer, rect] { layer->setNeedsDisplayInRegion(RectRegion(rect)); });
    });
    ASSERT_TRUE(waitForIdle(*layer));
    drainMain();
    // Images are compared by identity: a repainted tile has a different image object, an untouched
    // one still has the one noted here.
    std::map<std::pair<int, int>, ui::Image*> before;
    for (const auto& position : layer->tilePositions())
        before[position] = layer->getPageTile(position.first, position.second)->contents().get();
    auto changed = [&] {
        std::set<std::pair<int, int>> set;
        for (const auto& [position, image] : before)
            if (layer->getPageTile(position.first, position.second)->contents().get() != image)
                set.insert(position);
        return set;
    };
    ASSERT_TRUE(pumpUntil([&] { return !changed().empty(); }));
    // The four tiles need not change in the same turn, so this waits for the count; the comparison
    // below then fails if a tile outside the block changed as well.
    ASSERT_TRUE(pumpUntil([&] { return changed().size() >= 4; }, 5));
    // The block spans 300 to 400 both ways: 300 / 128 = 2.3 and 399 / 128 = 3.1, hence rows and
    // columns 2 and 3.
    const std::set<std::pair<int, int>> under { { 2, 2 }, { 2, 3 }, { 3, 2 }, { 3, 3 } };
    EXPECT_EQ(changed(), under) << "the block {300, 300, 100, 100} lies on four tiles";
}

// A hidden tab's tiles keep their pictures packed; shown again, the screen
// is the page as it was, also where a part was drawn again while packed
// (that draw starts from the packed picture).
TEST_F(TiledPageTest, PackedTilesShowThePageAsItWasWhenUnpacked)
{
    show("long.html", 768, 1.0, Size(768, 160), Point(0, 0));
    const std::vector<std::pair<int, int>> positions = layer->tilePositions();
    ASSERT_FALSE(positions.empty());
    // A tile counts as parked once it is marked so and its unpacked image is gone. The index
    // passed in is exempt; positions.size() matches no tile and so exempts none.
    auto allParked = [&](size_t except) {
        for (size_t i = 0; i < positions.size(); ++i) {
            PageTile* tile = layer->getPageTile(positions[i].first, positions[i].second);
            if (i != except && (!tile->isPictureParked() || tile->contents()))
                return false;
        }
        return true;
    };
    for (const bool redrawPart : { false, true }) {
        layer->parkTilePictures();
        ASSERT_TRUE(pumpUntil([&] { return allParked(positions.size()); })) << redrawPart;
        PageTile* redrawn = layer->getPageTile(positions[1].first, positions[1].second);
        if (redrawPart) {
            // 40 by 30 units well inside one 768x160 strip: only this tile is touched, and the
            // rest of its picture has to come from the packed one.
            const Rect part(redrawn->rcInCanvas().x() + 100, redrawn->rcInCanvas().y() + 20, 40, 30);
            layer->setNeedsDisplayInRegion(RectRegion(part.toRect()));
            ASSERT_TRUE(pumpUntil([&] { return redrawn->contents() && !redrawn->isPictureParked(); }));
            ASSERT_TRUE(waitForIdle(*layer));
            drainMain();
            EXPECT_TRUE(allParked(1)) << "the other tiles stay packed";
        }
        // The loop below checks at once, without pumping, so the pictures must be back when this
        // call returns.
        layer->unparkTilePictures();
        for (const auto& [row, col] : positions)
            EXPECT_FALSE(layer->getPageTile(row, col)->isPictureParked()) << row << "," << col;
        auto [composed, direct] = composedAndDirect(1.0, Point(0, 0));
        EXPECT_EQ(differingPixels(composed, direct), 0) << redrawPart;
    }
}

namespace {

// Holds the alert's window command unanswered, as a shell busy with a dialog.
class HeldDialogs : public IThreadCmdHandler {
public:
    bool handle(ShellCommand* command) override
    {
        if (command->type == 99 && command->wrapper) {
            // Marks the answer as coming later, so the sender in javaScriptAlert() stays blocked
            // after handle() returns, until the test calls finished(). The shared pointer kept in
            // held makes sure the wrapper is still there for that call.
            command->wrapper->setAsyncResponse(true);
            held = std::static_pointer_cast<ReentryThreadCmd>(command->wrapper->shared_from_this());
        }
        return true;
    }
    std::shared_ptr<ReentryThreadCmd> held;
};

// The page factory takes no arguments, so AlertPage finds the test's handler through this pointer.
// It is set only while the alert test runs.
HeldDialogs* s_dialogs = nullptr;

// Turns a script's alert() into a synchronous shell command, so the engine thread stays inside the
// script until the command is answered.
class AlertPage : public QWebPage {
protected:
    void javaScriptAlert(QWebFrame*, const QString&) override
    {
        auto* record = new ShellCommand;
        record->type = 99;
        record->handler = s_dialogs;
        ShellThread::instance().sendSync(record);
    }
};

} // namespace

TEST_F(TiledPageTest, AWholeScreenInvalidationIsPaintedWhileThePageIsInAnAlert)
{
    HeldDialogs dialogs;
    s_dialogs = &dialogs;
    ShellThread::instance().registerHandler(&dialogs);
    show("long.html", 768, 1.0, Size(768, 160), Point(0, 0), [] { return new AlertPage; });
    // Posted, not run synchronously: the script does not return until the alert is answered, and
    // it is this test that answers it.
    EnginePage::engine()->performOnThread([page = page->page()] { page->mainFrame()->evaluateJavaScript("alert('held')"); });
    ASSERT_TRUE(pumpUntil([&] { return bool(dialogs.held); }));

    const int crossings = painter->crossings();
    const int whole = notices.whole;

    layer->setNeedsDisplay();
    // Both counts must rise while the alert is still open. This is an EXPECT so that a failure
    // still reaches finished() below; returning early would leave the engine blocked and the
    // handler registered after dialogs is gone.
    EXPECT_TRUE(pumpUntil([&] { return notices.whole > whole && painter->crossings() > crossings; }));

    dialogs.held->finished();
    EXPECT_TRUE(waitForIdle(*layer));
    ShellThread::instance().unregisterHandler(&dialogs);
    s_dialogs = nullptr;
}
