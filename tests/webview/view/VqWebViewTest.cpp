#include "tests/webview/view/TabViewTestSupport.h"

#include "tests/webview/WebviewTestSupport.h"
#include "foundation/device/MemoryPressure.h"
#include "foundation/device/SystemMemory.h"
#include "webview/view/VqWebContentView.h"
#include "webview/view/VqWebContentViewDrawHelper.h"

using namespace tabtest;

namespace {

class TabView : public TabViewTest {
protected:
    void SetUp() override
    {
        TabViewTest::SetUp();
        platform::Clock::useTestClock();
    }
    void TearDown() override
    {
        for (auto& view : views) {
            if (view->tiledLayer())
                view->tiledLayer()->setContentDrawDelegate(view->contentView()->drawHelper());
        }
        TabViewTest::TearDown();
        platform::Clock::useRealClock();
    }
    // Paints the first screen of a visible view and waits until it is done.
    static void paintScreen(VqWebView* view)
    {
        view->tiledLayer()->setNeedsDisplay();
        ASSERT_TRUE(idle(view));
    }
    // The layer's delayed work runs on the test clock: it moves until the
    // render thread has nothing left to paint.
    static bool idle(VqWebView* view)
    {
        for (int pass = 0; pass < 5; ++pass) {
            platform::Clock::advance(0.31);
            settle();
            if (!webviewtest::waitForIdle(*view->tiledLayer(), 10))
                return false;
            settle();
            if (!view->tiledLayer()->hasZoomTimer() && !view->tiledLayer()->haveLayerNeedRepaint())
                return true;
        }
        return false;
    }
    // Marking the screen makes its tiles at once (they paint later).
    static void makeTiles(VqWebView* view)
    {
        view->tiledLayer()->setNeedsDisplay();
        ASSERT_GE(view->tiledLayer()->layerCount(), 1);
    }
};

} // namespace

// Showing repaints what the hidden view missed: everything without tiles,
// the union of the invalidations with tiles, nothing for an empty union.
TEST_F(TabView, ShowingRepaintsWhatWasMissed)
{
    VqWebView* view = makeView();
    DrawSpy spy(view->contentView()->drawHelper());
    view->tiledLayer()->setContentDrawDelegate(&spy);
    paintScreen(view);
    ASSERT_GE(view->tiledLayer()->layerCount(), 1);

    // Hidden: invalidations and paints only collect their union.
    view->setHidden(true);
    RectRegion region;
    region.add(QRect(10, 10, 20, 20));
    view->repaint(region);
    QImage untouched(32, 32, QImage::Format_ARGB32_Premultiplied);
    untouched.fill(Qt::green);
    porttest::onEngine([&] {
        QPainter painter(&untouched);
        view->paint(painter, QRectF(40, 400, 10, 10));
    });
    EXPECT_EQ(untouched.pixel(5, 5), QColor(Qt::green).rgb());
    EXPECT_EQ(view->invalidateRectWhenHidden(), QRectF(10, 10, 40, 400));

    struct Case {
        const char* name;
        bool dropTiles;
        bool collect;
    } cases[] = { { "union", false, true }, { "empty", false, false }, { "no tiles", true, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The empty case shows a visible view: the engine hears nothing then
        // and repaints nothing of its own.
        view->setHidden(!c.collect && !c.dropTiles ? false : true);
        if (c.dropTiles)
            view->releaseBigResourcesInMemory();
        ASSERT_TRUE(idle(view));
        spy.clear();
        view->setHidden(false);
        EXPECT_TRUE(view->invalidateRectWhenHidden().isEmpty());
        ASSERT_TRUE(idle(view));
        const std::vector<QRectF> clips = spy.clips();
        if (c.dropTiles) {
            QRectF painted;
            for (const QRectF& clip : clips)
                painted = painted.united(clip);
            EXPECT_TRUE(painted.contains(QRectF(0, 0, 768, 1024))) << painted.width() << "x" << painted.height();
        } else if (c.collect) {
            ASSERT_FALSE(clips.empty());
            for (const QRectF& clip : clips)
                EXPECT_TRUE(clip.intersects(QRectF(10, 10, 40, 400)));
        } else {
            EXPECT_TRUE(clips.empty());
        }
        if (c.collect)
            view->setHidden(true), view->repaint(region);
    }
}

TEST_F(TabView, VisibilityCommandsOnlyForARealChange)
{
    VqWebView* view = makeView();
    recordCommands({
        { 71, recordingEntry<int>("colours") },
        { 72, recordingEntry<int>("visible") },
        { 82, recordingEntry<int>("active") },
    });
    view->setHidden(true);
    settle();
    std::vector<Sent> sent = EngineLog::instance().sent();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].type, 72u);
    EXPECT_EQ(sent[0].value, 2);
    EXPECT_EQ(sent[1].type, 82u);
    EXPECT_EQ(sent[1].value, 0);
    EXPECT_EQ(sent[2].type, 71u);
    EXPECT_EQ(sent[2].value, 0);

    EngineLog::instance().clear();
    view->setHidden(true);
    platform::Clock::advance(5);
    const double before = view->lastActiveDate();
    view->setHidden(false);
    view->setHidden(false);
    settle();
    EXPECT_EQ(EngineLog::instance().types(), (std::vector<uint32_t> { 72, 82, 71 }));
    EXPECT_GT(view->lastActiveDate(), before);
}

// The hidden view shown longest ago loses its tiles first (the earlier one
// on a tie; one never shown before any); visible or tile-less views never.
TEST_F(TabView, ReleasingMemoryTakesTheOldestHiddenTiles)
{
    WebViewWrapperPool::instance(3);
    VqWebView* a = makeView();
    VqWebView* b = makeView();
    VqWebView* c = makeView();
    for (VqWebView* view : { a, b, c })
        makeTiles(view);
    EXPECT_FALSE(VqWebView::reduceLRUViewMemory()); // all visible

    platform::Clock::advance(10);
    a->setHidden(false);
    b->setHidden(false); // a and b tie
    c->setHidden(true);
    a->setHidden(true);
    b->setHidden(true);
    ASSERT_GE(c->tiledLayer()->layerCount(), 1);
    // c was shown at creation time too (visible then), so it is the oldest.
    EXPECT_TRUE(VqWebView::reduceLRUViewMemory());
    EXPECT_EQ(c->tiledLayer()->layerCount(), 0);
    EXPECT_TRUE(VqWebView::reduceLRUViewMemory());
    EXPECT_EQ(a->tiledLayer()->layerCount(), 0);
    EXPECT_GE(b->tiledLayer()->layerCount(), 1);
    EXPECT_TRUE(VqWebView::reduceLRUViewMemory());
    EXPECT_FALSE(VqWebView::reduceLRUViewMemory()); // no tiles left
}

// Hidden tiles go when the process is low by the thresholds the settings
// give: an engine holding 200 MB on a desktop keeps them, as a switch back
// to the tab needs them while a script holds the engine.
TEST_F(TabView, HiddenTilesGoOnlyWhenMemoryIsLowByTheSettingsThresholds)
{
    struct Figures : IMemoryFigureSource {
        bool vmStatistics(VmStatistics&) override { return false; }
        uint64_t residentBytes() override { return 200ull << 20; }
        uint64_t physicalBytes() override { return 8192ull << 20; }
    } figures;
    MemoryPressure& pressure = MemoryPressure::instance();
    const MemoryThresholds saved = pressure.thresholds();
    WebViewWrapperPool::instance(2);
    struct Case {
        const char* name;
        MemoryThresholds thresholds;
        bool released;
    } cases[] = { { "desktop", { 1024, 1536 }, false }, { "tablet", { 100, 150 }, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VqWebView* view = makeView();
        makeTiles(view);
        view->setHidden(true);
        SystemMemory::instance().setFigureSource(&figures);
        pressure.setThresholds(c.thresholds);
        VqWebView::freeMemoryIfNeed();
        SystemMemory::instance().setFigureSource(nullptr);
        pressure.setThresholds(saved);
        EXPECT_EQ(view->tiledLayer()->layerCount() == 0, c.released);
        view->releaseBigResourcesInMemory();
    }
}

TEST_F(TabView, AViewNeverShownGoesFirst)
{
    WebViewWrapperPool::instance(2);
    VqWebView* shown = makeView();
    VqWebView* never = makeView();
    makeTiles(shown);
    makeTiles(never);
    shown->setHidden(false);
    shown->setHidden(true);
    never->setHidden(true);
    EXPECT_EQ(never->lastActiveDate(), 0);
    EXPECT_TRUE(VqWebView::reduceLRUViewMemory());
    EXPECT_EQ(never->tiledLayer()->layerCount(), 0);
    EXPECT_GE(shown->tiledLayer()->layerCount(), 1);
}

// The pool hands out its newest wrapper, builds one when empty, and refills
// a second after the last load stopped, once per closed tab.
TEST_F(TabView, PoolIsLastInFirstOutAndRefillsAfterLoading)
{
    WebViewWrapperPool& pool = WebViewWrapperPool::instance(2);
    EXPECT_EQ(pool.count(), 2);
    WebViewWrapper* newest = pool.back();
    VqWebView* first = makeView();
    EXPECT_EQ(first->wrapper(), newest);
    makeView();
    EXPECT_EQ(pool.count(), 0);
    VqWebView* third = makeView();
    EXPECT_NE(third->wrapper(), nullptr);
    EXPECT_EQ(pool.count(), 0);

    third->postProgressStarted(); // a page loads
    views.erase(views.begin());   // two tabs close
    views.erase(views.begin());
    settle();
    for (int second = 0; second < 3; ++second) {
        platform::Clock::advance(1.01);
        settle();
        EXPECT_EQ(pool.count(), 0);
    }
    third->postProgressFinished();
    platform::Clock::advance(1.01); // the next test sees no load
    settle();
    EXPECT_EQ(pool.count(), 0);
    platform::Clock::advance(1.01); // one second later: both refills
    settle();
    EXPECT_EQ(pool.count(), 2);
}

TEST_F(TabView, StartFillsThePoolWithFifteen)
{
    EXPECT_EQ(WebViewWrapperPool::defaultSize, 15);
    WebViewWrapperPool& pool = WebViewWrapperPool::instance();
    EXPECT_EQ(pool.count(), 15);
}

// At start only the page of the wrapper handed out first is initialised; a
// wrapper handed out early is initialised then, the rest a second after no
// page is loading.
TEST_F(TabView, PooledPagesBeyondTheFirstWaitUntilNoPageLoads)
{
    WebViewWrapperPool& pool = WebViewWrapperPool::instance(3);
    WebViewWrapper* oldest = pool.back();
    settle();
    EXPECT_TRUE(pool.back()->isEngineSetUp());
    VqWebView* first = makeView();
    WebViewWrapper* next = pool.back();
    EXPECT_FALSE(next->isEngineSetUp());
    first->postProgressStarted();
    platform::Clock::advance(1.01);
    settle();
    EXPECT_FALSE(next->isEngineSetUp()) << "a page is loading";

    VqWebView* second = makeView();
    EXPECT_EQ(second->wrapper(), next);
    EXPECT_TRUE(next->isEngineSetUp()) << "handed out";
    oldest = pool.back();
    EXPECT_FALSE(oldest->isEngineSetUp());
    platform::Clock::advance(1.01);
    settle();
    EXPECT_FALSE(oldest->isEngineSetUp()) << "still loading";
    first->postProgressFinished();
    platform::Clock::advance(1.01);
    settle();
    EXPECT_TRUE(oldest->isEngineSetUp()) << "a second after the load";
}
