#include "tests/webview/view/TabViewTestSupport.h"
#include "port/window/WindowEventSender.h"

#include "tests/webview/WebviewTestSupport.h"

#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Application.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/Window.h"
#include "webview/view/TileBackdropScrollView.h"
#include "webview/view/VqWebContentView.h"
#include "webview/view/VqWebContentViewDrawHelper.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace tabtest;

namespace {

class ContentView : public TabViewTest {
protected:
    void SetUp() override
    {
        TabViewTest::SetUp();
        platform::Clock::useTestClock();
        recordCommands({ { 6, recordingEntry<EngineEventRecord>("touch") } });
        ui::GestureDispatcher::install();
        window = ui::makeRef<ui::Window>(ui::Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        view = makeView();
        window->addSubview(views.back());
        EngineLog::instance().clear();
    }
    void TearDown() override
    {
        window = nullptr;
        ui::Application::shared().reset();
        TabViewTest::TearDown();
        platform::Clock::useRealClock();
    }
    // The events of command 6 as (kind, clicks).
    static std::vector<std::pair<int, int>> events()
    {
        settle();
        std::vector<std::pair<int, int>> out;
        for (const Sent& sent : EngineLog::instance().sent()) {
            if (sent.type == 6)
                out.emplace_back(sent.op, sent.code);
        }
        return out;
    }
    ui::RefPtr<ui::Window> window;
    VqWebView* view = nullptr;
};

} // namespace

TEST(ContentViewClip, ClipBoxesGrowToWholeUnits)
{
    struct Case {
        QRectF clip, painted;
    } cases[] = {
        { QRectF(0.5, 0.5, 10, 10), QRectF(0, 0, 11, 11) },
        { QRectF(2, 3, 4, 5), QRectF(2, 3, 4, 5) },
        { QRectF(-0.25, 9.9, 0.5, 0.2), QRectF(-1, 9, 2, 2) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VqWebContentViewDrawHelper::wholeUnits(c.clip), c.painted);
}

// A batch stops at its first missing context; a helper without its view
// paints nothing and still clears the painting flag.
TEST_F(ContentView, BatchesStopAtTheFirstMissingContext)
{
    // The tab's own tiles paint elsewhere meanwhile, so that only the calls
    // below touch the painting flag.
    struct Idle : WebContentDrawDelegate {
        void drawLayer(TiledPageLayer&, ui::GraphicsContext&) override { }
        void drawLayerInContextArray(TiledPageLayer&, const std::vector<ui::GraphicsContext*>&) override { }
    } idle;
    // Idle first: a tile still waiting for its picture would wait for ever
    // under a delegate that paints nothing.
    ASSERT_TRUE(webviewtest::waitForIdle(*view->tiledLayer(), 30, 0.05));
    view->tiledLayer()->setContentDrawDelegate(&idle);
    CoreThreadContext::instance().clearFlags(CoreThreadContext::PaintingFlag);
    QImage first(64, 64, QImage::Format_ARGB32_Premultiplied), third(64, 64, QImage::Format_ARGB32_Premultiplied);
    first.fill(Qt::green);
    third.fill(Qt::green);
    {
        ui::GraphicsContext one(first), three(third);
        VqWebContentViewDrawHelper* helper = view->contentView()->drawHelper();
        CoreThreadContext::instance().setFlags(CoreThreadContext::PaintingFlag);
        porttest::onEngine([&] { helper->drawWithMultiContexts({ &one, nullptr, &three }); });
        EXPECT_EQ(CoreThreadContext::instance().flags() & CoreThreadContext::PaintingFlag, 0u);
    }
    EXPECT_EQ(first.pixel(10, 10), QColor(Qt::white).rgb());
    EXPECT_EQ(third.pixel(10, 10), QColor(Qt::green).rgb());

    QImage after(64, 64, QImage::Format_ARGB32_Premultiplied);
    after.fill(Qt::green);
    {
        ui::GraphicsContext context(after);
        VqWebContentViewDrawHelper* helper = view->contentView()->drawHelper();
        view->contentView()->setVqWebView(nullptr);
        CoreThreadContext::instance().setFlags(CoreThreadContext::PaintingFlag);
        porttest::onEngine([&] { helper->draw(context, QRectF(0, 0, 64, 64)); });
        EXPECT_EQ(CoreThreadContext::instance().flags() & CoreThreadContext::PaintingFlag, 0u);
        view->contentView()->setVqWebView(view);
    }
    EXPECT_EQ(after.pixel(10, 10), QColor(Qt::green).rgb());
    view->tiledLayer()->setContentDrawDelegate(view->contentView()->drawHelper());
}

// A pass with no dirty tile hands the painter an empty batch: it paints
// nothing, so it neither waits for a busy engine (a long file delivery) nor
// raises the painting flag that ends the engine's delivery turn.
TEST_F(ContentView, AnEmptyBatchDoesNotWaitForTheEngine)
{
    ASSERT_TRUE(webviewtest::waitForIdle(*view->tiledLayer(), 30, 0.05));
    CoreThreadContext::instance().clearFlags(CoreThreadContext::PaintingFlag);
    std::atomic<bool> engineHeld { false }, letGo { false }, painted { false };
    WebCoreWorkerThread::globalWebCoreThread()->performOnThread([&] {
        engineHeld = true;
        while (!letGo)
            std::this_thread::yield();
    });
    while (!engineHeld)
        std::this_thread::yield();
    VqWebContentViewDrawHelper* helper = view->contentView()->drawHelper();
    std::thread renderThread([&] {
        helper->drawLayerInContextArray(*view->tiledLayer(), {});
        painted = true;
    });
    // Bounded only so that a fault fails instead of hanging the run.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!painted && std::chrono::steady_clock::now() < guard)
        std::this_thread::yield();
    EXPECT_TRUE(painted.load());
    EXPECT_EQ(CoreThreadContext::instance().flags() & CoreThreadContext::PaintingFlag, 0u);
    letGo = true;
    renderThread.join();
    // The held call reads letGo until it sees it: it must end while letGo
    // still lives (under load it had not looked yet when the test returned).
    porttest::onEngine([] {});
}

// A tap: touch-down at once, touch-up 0.3 s after the finger lifted.
TEST_F(ContentView, TapSendsDownThenUpAfterTheDelay)
{
    ui::TouchFeed feed(*window);
    feed.down(0, ui::Point(100, 200));
    EXPECT_EQ(events(), (std::vector<std::pair<int, int>> { { 1, 1 } }));
    feed.up(0);
    platform::Clock::advance(0.29);
    settle();
    EXPECT_EQ(events().size(), 1u);
    platform::Clock::advance(0.02);
    settle();
    EXPECT_EQ(events(), (std::vector<std::pair<int, int>> { { 1, 1 }, { 2, 1 } }));
    EXPECT_EQ(EngineLog::instance().sent().back().point, QPoint(100, 200));
}

// A tap elsewhere within the delay sends the held up first: the page must
// see each press followed by its own release.
TEST_F(ContentView, ANewTapEndsTheHeldTapFirst)
{
    ui::TouchFeed feed(*window);
    feed.down(0, ui::Point(100, 200));
    feed.up(0);
    platform::Clock::advance(0.1);
    feed.down(0, ui::Point(600, 800));
    EXPECT_EQ(events(), (std::vector<std::pair<int, int>> { { 1, 1 }, { 2, 1 }, { 1, 1 } }));
    feed.up(0);
    platform::Clock::advance(0.31);
    settle();
    EXPECT_EQ(events().size(), 4u) << "the first up is sent once";
}

// A double tap drops the first tap's up; at the minimum zoom it reaches the
// engine as kind 128, zoomed in it zooms out instead.
TEST_F(ContentView, DoubleTapZoomsOutOrReachesTheEngine)
{
    ui::InputDriver driver(*window);
    driver.tap(ui::Point(50, 60), 2);
    driver.wait(0.5);
    EXPECT_EQ(events(), (std::vector<std::pair<int, int>> { { 1, 1 }, { 128, 2 } }));

    EngineLog::instance().clear();
    VqWebScrollView* scroll = view->scrollView();
    scroll->setMaximumZoomScale(6);
    scroll->setZoomScale(2);
    driver.tap(ui::Point(50, 60), 2);
    driver.wait(1.0);
    EXPECT_EQ(events(), (std::vector<std::pair<int, int>> { { 1, 1 } }));
    EXPECT_EQ(scroll->zoomScale(), scroll->minimumZoomScale());
}

// Moves reach the engine only when the page cannot scroll sideways.
TEST_F(ContentView, MovesOnlyWhenThePageFitsTheWidth)
{
    for (bool wide : { false, true }) {
        SCOPED_TRACE(wide ? "wide" : "fits");
        EngineLog::instance().clear();
        view->onContentSizeChanged(ui::Size(wide ? 2000 : 768, 3000), ui::Point(0, 0));
        view->scrollView()->setZoomScale(1.0);
        ui::TouchFeed feed(*window);
        feed.down(0, ui::Point(300, 300));
        for (int i = 1; i <= 3; ++i)
            feed.move(0, ui::Point(300, 300 - 2 * i));
        feed.up(0);
        int moves = 0;
        for (const auto& [kind, clicks] : events())
            moves += kind == 32;
        if (wide)
            EXPECT_EQ(moves, 0);
        else
            EXPECT_GT(moves, 0);
        platform::Clock::advance(0.5);
        settle();
    }
}

TEST_F(ContentView, LongPressSendsItsOwnEvent)
{
    ui::InputDriver driver(*window);
    driver.longPress(ui::Point(120, 130), 1.0);
    settle();
    bool seen = false;
    for (const Sent& sent : EngineLog::instance().sent())
        seen |= sent.type == 6 && sent.op == 32 && sent.code == 1 && sent.point == QPoint(120, 130);
    EXPECT_TRUE(seen);
    EXPECT_EQ(view->contentView()->longPressLocation(), ui::Point(120, 130));
}

// The engine learns the scroll position only once scrolling rests, so the
// offset a content-size report carries is where a drag began: the page stays
// under the finger (held still, then flung) and takes only the new size.
TEST_F(ContentView, AContentSizeReportDuringADragLeavesThePageUnderTheFinger)
{
    // The reports here are the test's alone, not the engine page's own.
    view->wrapper()->setDelegate(nullptr);
    view->onContentSizeChanged(ui::Size(768, 3000), ui::Point(0, 0));
    view->scrollView()->setZoomScale(1.0);
    ui::InputDriver input(*window);
    ui::TouchFeed& feed = input.feed();
    feed.down(0, ui::Point(384, 800));
    for (int i = 1; i <= 10; ++i) {
        input.wait(ui::InputDriver::stepSeconds);
        feed.move(0, ui::Point(384, 800 - 30 * i));
    }
    const double dragged = view->scrollView()->contentOffset().y();
    ASSERT_GT(dragged, 250);
    view->onContentSizeChanged(ui::Size(768, 4000), ui::Point(0, 0));
    EXPECT_EQ(view->scrollView()->contentOffset().y(), dragged) << "held still";
    EXPECT_EQ(view->scrollView()->contentSize().height(), 4000);

    feed.up(0);
    input.wait(ui::InputDriver::stepSeconds);
    ASSERT_TRUE(view->scrollView()->isDecelerating());
    const double flung = view->scrollView()->contentOffset().y();
    view->onContentSizeChanged(ui::Size(768, 5000), ui::Point(0, 0));
    EXPECT_GE(view->scrollView()->contentOffset().y(), flung) << "flung";
    input.wait(3);
    settle();
}
