#include "tests/webview/view/TabViewTestSupport.h"

#include "foundation/thread/ShellCommand.h"
#include "port/view/FrameViewState.h"
#include "webview/view/TileBackdropScrollView.h"
#include "webview/view/VqWebContentView.h"

#include <cmath>
#include <future>

using namespace tabtest;

namespace {

class ZoomScroll : public TabViewTest {
protected:
    void SetUp() override
    {
        TabViewTest::SetUp();
        view = makeView();
        scroll = view->scrollView();
        // The geometry here is the shell's alone: the engine's own reports
        // (content sizes, scroll positions) are not delivered to the view.
        view->wrapper()->setDelegate(nullptr);
        setFitToWidth(false);
    }
    void setFitToWidth(bool on)
    {
        CWebView* window = view->coreWebView();
        porttest::onEngine([&] { window->frameView()->setThumbnailMode(on, QRect()); });
        ASSERT_EQ(view->wrapper()->isThumbnailMode(), on);
    }
    struct TestClock {
        TestClock() { platform::Clock::useTestClock(platform::Clock::monotonic(), platform::Clock::now()); }
        ~TestClock() { platform::Clock::useRealClock(); }
    };
    // The engine thread stays in a wait until the promise is kept, and the
    // first posted step moves the test clock past a question's bound: the
    // questions asked meanwhile are given up.
    std::promise<void> holdTheEngineAndOutwaitItsQuestions()
    {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        WebCoreWorkerThread::globalWebCoreThread()->performOnThread([released] { released.wait(); });
        platform::RunLoop::main().post([] { platform::Clock::advance(2 * EngineWindowProxy::kQuestionTimeout); });
        return release;
    }
    // Serves the main loop until an animated change is over.
    void finishAnimation(const std::function<bool()>& done)
    {
        ASSERT_TRUE(platform::RunLoop::main().runUntil(done, 5));
    }
    // Loads markup into the tab's engine page at an address.
    void loadPage(const QString& url)
    {
        ASSERT_TRUE(load(view->coreWebView(), QStringLiteral("<p>page</p>"), QUrl(url)));
        settle();
    }
    VqWebView* view = nullptr;
    VqWebScrollView* scroll = nullptr;
};

} // namespace

TEST(TileSize, FollowsZoomAndContentWidth)
{
    struct Case {
        double zoom, width;
        ui::Size tile;
    } cases[] = {
        { 0.2, 768, ui::Size(64, 64) },    { 0.3, 768, ui::Size(128, 128) }, { 1.0, 300, ui::Size(320, 160) },
        { 1.0, 700, ui::Size(700, 160) },  { 1.0, 1030, ui::Size(1030, 160) }, { 1.0, 2000, ui::Size(256, 256) },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VqWebContentView::tileSizeFor(c.zoom, c.width), c.tile) << c.zoom << " " << c.width;
}

// A zero side clears, both sides under 50 change nothing, otherwise applied.
TEST_F(ZoomScroll, ContentSizes)
{
    view->onContentSizeChanged(ui::Size(768, 3000), ui::Point(0, 0));
    EXPECT_EQ(scroll->contentSize(), ui::Size(768, 3000));

    view->onContentSizeChanged(ui::Size(40, 40), ui::Point(0, 0));
    EXPECT_EQ(scroll->contentSize(), ui::Size(768, 3000));

    view->onContentSizeChanged(ui::Size(0, 500), ui::Point(0, 0));
    EXPECT_EQ(scroll->contentSize(), ui::Size(768, 1024));
    EXPECT_EQ(scroll->zoomScale(), 1.0);

    // (40, 60): grown to fill the view at the current zoom.
    view->onContentSizeChanged(ui::Size(40, 2000), ui::Point(0, 0));
    EXPECT_EQ(scroll->contentSize(), ui::Size(768, 2000));
    view->onContentSizeChanged(ui::Size(40, 60), ui::Point(0, 0));
    EXPECT_EQ(scroll->contentSize(), ui::Size(768, 1024));

    // A wide page: the fit scale becomes the minimum (not below 0.5).
    view->onContentSizeChanged(ui::Size(2000, 3000), ui::Point(0, 100));
    EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), 0.5);
    EXPECT_EQ(scroll->contentOffset(), ui::Point(0, 100));
    EXPECT_EQ(view->tiledLayer()->tileSize(), ui::Size(256, 256));

    // Fit to width: the fit scale is the minimum and the zoom.
    setFitToWidth(true);
    view->onContentSizeChanged(ui::Size(1536, 3000), ui::Point(0, 0));
    EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), 0.5);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.5);
    EXPECT_EQ(view->tiledLayer()->tileSize(), ui::Size(768, 160));
}

// The notice's questions to the engine serve the main loop while they wait.
// A newer notice handled meanwhile applies its size and zoom; the older one
// must not undo them when its questions are answered.
TEST_F(ZoomScroll, AnOlderSizeNoticeDoesNotUndoANewerOneHandledWhileItAsked)
{
    setFitToWidth(true);
    view->onContentSizeChanged(ui::Size(768, 925), ui::Point(0, 0));
    ASSERT_EQ(scroll->zoomScale(), 1.0);

    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    WebCoreWorkerThread::globalWebCoreThread()->performOnThread([released] { released.wait(); });
    platform::RunLoop::main().post([&] {
        release.set_value();
        view->onContentSizeChanged(ui::Size(1536, 3000), ui::Point(0, 0));
    });
    view->onContentSizeChanged(ui::Size(768, 925), ui::Point(0, 0));
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.5);
    EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), 0.5);
    EXPECT_EQ(scroll->contentSize(), ui::Size(768, 1500));
}

// A size notice whose question the held engine left unanswered past its
// bound knows no size: the page keeps what it shows, and takes its real size
// once the engine is free again.
TEST_F(ZoomScroll, ASizeQuestionTheHeldEngineLeftUnansweredIsAskedAgain)
{
    TestClock clock;
    ASSERT_TRUE(load(view->coreWebView(), QStringLiteral("<body style='margin:0'><div style='width:900px;height:2000px'></div></body>")));
    settle();
    view->onContentSizeChanged(ui::Size(768, 3000), ui::Point(0, 0)); // what the view shows
    ASSERT_EQ(scroll->contentSize(), ui::Size(768, 3000));
    view->wrapper()->setDelegate(view);

    std::promise<void> release = holdTheEngineAndOutwaitItsQuestions();
    ShellCommand notice;
    notice.type = wcmd::ContentSizeChanged;
    notice.handler = view->wrapper();
    EXPECT_TRUE(view->wrapper()->handle(&notice));
    EXPECT_EQ(scroll->contentSize(), ui::Size(768, 3000)) << "no answer cleared the page";

    release.set_value();
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return scroll->contentSize() == ui::Size(900, 2000); }, 30))
        << scroll->contentSize().width() << "x" << scroll->contentSize().height();
}

// The size is known but the held engine left the zoom-state question
// unanswered: that is no news of "no fit, no lock". The view keeps what it
// shows and fits the page once the engine is free again.
TEST_F(ZoomScroll, AZoomStateQuestionTheHeldEngineLeftUnansweredIsAskedAgain)
{
    TestClock clock;
    ASSERT_TRUE(load(view->coreWebView(), QStringLiteral("<body style='margin:0'><div style='width:900px;height:2000px'></div></body>")));
    settle();
    setFitToWidth(true);
    view->onContentSizeChanged(ui::Size(768, 3000), ui::Point(0, 0)); // what the view shows
    ASSERT_EQ(scroll->contentSize(), ui::Size(768, 3000));
    ASSERT_EQ(scroll->zoomScale(), 1.0);
    view->wrapper()->setDelegate(view);

    std::promise<void> release = holdTheEngineAndOutwaitItsQuestions();
    view->onContentSizeChanged(ui::Size(900, 2000), ui::Point(0, 0)); // the size, as answered
    EXPECT_EQ(scroll->contentSize(), ui::Size(768, 3000)) << "an unanswered zoom state applied the size unfitted";
    EXPECT_EQ(scroll->zoomScale(), 1.0);

    release.set_value();
    const double fit = 768.0 / 900.0;
    EXPECT_TRUE(platform::RunLoop::main().runUntil([&] { return std::fabs(scroll->zoomScale() - fit) < 1e-9; }, 30)) << scroll->zoomScale();
    EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), fit);
    EXPECT_EQ(scroll->contentSize().width(), 768);
}

// The engine moved the new page itself (to an anchor) before its size came,
// when the view could not follow yet. The size notice that fits the page
// then shows the page there and leaves the engine there: the zoom it tells
// the engine carries the engine's own offset, not the view's old top.
TEST_F(ZoomScroll, TheFitOfANewPageKeepsWhereTheEngineMovedIt)
{
    ASSERT_TRUE(load(view->coreWebView(), QStringLiteral("<body style='margin:0'><div style='width:1536px;height:6000px'></div></body>"),
                     QUrl(QStringLiteral("http://anchor.test/#far"))));
    settle();
    setFitToWidth(true);
    view->didCommitForNewPage();
    CWebView* window = view->coreWebView();
    porttest::onEngine([&] { window->view().scriptScrollTo(QPoint(0, 3000)); });
    view->didScroll(ui::Point(0, 3000)); // the view still has the screen's size
    view->onContentSizeChanged(ui::Size(1536, 6000), ui::Point(0, 3000));
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.5);
    EXPECT_EQ(scroll->contentOffset(), ui::Point(0, 1500));
    // Asked after the zoom, in the engine's own order.
    EXPECT_EQ(view->wrapper()->contentsSizeAndOffset().y, 3000);
}

// A new page after a zoomed one whose top the user was at: the zoom goes
// back to 1 while the offset stays at the top. The tiles follow the zoom
// all the same, or the new page would be tiled at the old zoom and not shown.
TEST_F(ZoomScroll, ANewPageAfterAZoomedOneIsTiledAtItsOwnZoom)
{
    view->onContentSizeChanged(ui::Size(768, 3000), ui::Point(0, 0));
    scroll->setMaximumZoomScale(6);
    scroll->setZoomScale(2);
    view->zoomScroll().zoomView();
    scroll->setContentOffset(ui::Point(0, 0));
    ASSERT_EQ(view->tiledLayer()->scale(), 2.0f);

    view->didCommitForNewPage();
    view->onContentSizeChanged(ui::Size(768, 2000), ui::Point(0, 0));
    EXPECT_EQ(scroll->zoomScale(), 1.0);
    EXPECT_EQ(view->tiledLayer()->scale(), 1.0f);
    EXPECT_EQ(view->tiledLayer()->rectScreenInCanvas(), ui::Rect(ui::Point(0, 0), scroll->bounds().size()));
}

// The rectangle sent with a zoom moves only beyond 10 units.
TEST_F(ZoomScroll, FrameRectangleHysteresis)
{
    view->onContentSizeChanged(ui::Size(768, 3000), ui::Point(0, 0));
    view->zoomScroll().zoomView();
    const QRectF first = view->zoomScroll().lastCoreFrameRect();
    EXPECT_EQ(first.size(), QSizeF(768, 1024));

    scroll->setMaximumZoomScale(6);
    scroll->setZoomScale(768.0 / 760.0); // 8 units narrower
    view->zoomScroll().zoomView();
    EXPECT_EQ(view->zoomScroll().lastCoreFrameRect(), first);

    scroll->setZoomScale(768.0 / 757.0); // 11 units narrower
    view->zoomScroll().zoomView();
    EXPECT_NEAR(view->zoomScroll().lastCoreFrameRect().width(), 757, 0.01);
}

TEST_F(ZoomScroll, EngineZoomRequestsFollowTheNavigation)
{
    loadPage(QStringLiteral("http://zoom.test/"));
    view->onContentSizeChanged(ui::Size(1536, 3000), ui::Point(0, 0));
    view->didCommitForNewPage();
    const double before = scroll->zoomScale();
    view->updateZoomScale(0.5);
    EXPECT_EQ(scroll->zoomScale(), before);

    view->willGoBackOrForward();
    view->updateZoomScale(0.5);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.5);
    EXPECT_LE(scroll->minimumZoomScale(), 0.5);
}

TEST_F(ZoomScroll, ALocalPageLocksTheZoom)
{
    loadPage(QStringLiteral("ext:lp:lp_navi"));
    ASSERT_TRUE(view->isInHomePage());
    view->onContentSizeChanged(ui::Size(1536, 3000), ui::Point(0, 0));
    EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), 0.5);
    EXPECT_DOUBLE_EQ(scroll->maximumZoomScale(), 0.5);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.5);
    view->updateZoomScale(2.0); // a local page always asks for 1
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 1.0);
    EXPECT_DOUBLE_EQ(scroll->maximumZoomScale(), 1.0);
}

// Rotation keeps the zoom's ratio to the minimum; an unscrolled page stays at the top.
TEST_F(ZoomScroll, RotationKeepsTheZoomRatio)
{
    loadPage(QStringLiteral("http://rotate.test/"));
    view->onContentSizeChanged(ui::Size(1536, 4000), ui::Point(0, 0));
    view->willGoBackOrForward();
    view->updateZoomScale(1.0); // twice the fit scale of 0.5
    ASSERT_DOUBLE_EQ(scroll->zoomScale(), 1.0);
    view->setFrame(ui::Rect(0, 0, 1024, 768));
    EXPECT_DOUBLE_EQ(scroll->minimumZoomScale(), 1024.0 / 1536.0);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2 * 1024.0 / 1536.0);
    EXPECT_EQ(scroll->contentOffset(), ui::Point(0, 0));
}

TEST_F(ZoomScroll, PagingStopsAtTheEnds)
{
    view->onContentSizeChanged(ui::Size(768, 3000), ui::Point(0, 0));
    view->didScroll(ui::Point(0, 1900));
    view->zoomScroll().pageDown();
    finishAnimation([&] { return scroll->contentOffset().y() == 3000 - 1024; });
    view->didScroll(ui::Point(0, 100));
    view->zoomScroll().pageUp();
    finishAnimation([&] { return scroll->contentOffset().y() == 0; });
    // The engine's scroll position is clamped into the content.
    view->didScroll(ui::Point(-50, 99999));
    EXPECT_EQ(scroll->contentOffset(), ui::Point(0, 3000 - 1024));
}

// A zoom request at the minimum zooms into the block; otherwise back out first.
TEST_F(ZoomScroll, AutoAlignZoomsOutFirst)
{
    view->onContentSizeChanged(ui::Size(768, 3000), ui::Point(0, 0));
    scroll->setMaximumZoomScale(6);
    scroll->setZoomScale(2);
    view->zoomAndAutoAlignByCore(ui::Rect(0, 0, 384, 100));
    finishAnimation([&] { return !scroll->isZooming() && scroll->zoomScale() == 1.0; });
    view->zoomAndAutoAlignByCore(ui::Rect(0, 0, 384, 100));
    finishAnimation([&] { return !scroll->isZooming() && scroll->zoomScale() > 1.99; });
}

TEST(GridScrollView, GridFollowsTheZoomedViewAndStartsWithoutColours)
{
    VqWebScrollView scroll(ui::Rect(0, 0, 300, 300));
    auto content = ui::makeRef<ui::View>(ui::Rect(0, 0, 600, 900));
    scroll.addSubview(content);
    struct Zoomer : ui::ScrollViewDelegate {
        ui::View* view;
        ui::View* viewForZoomingInScrollView(ui::ScrollView&) override { return view; }
    } zoomer;
    zoomer.view = content.get();
    scroll.setDelegate(&zoomer);
    EXPECT_FALSE(scroll.getGridColor().first.isValid());
    EXPECT_FALSE(scroll.getGridColor().second.isValid());
    scroll.setMinimumZoomScale(0.1);
    scroll.setZoomScale(0.5);
    scroll.layoutSubviews();
    EXPECT_EQ(scroll.gridView()->frame(), content->frame());

    // The checkerboard: 8 × 8 squares, the first colour top left.
    const QBrush brush = TileBackdropScrollView::checkerboard(Qt::black, Qt::white);
    const QImage tile = brush.textureImage();
    ASSERT_EQ(tile.size(), QSize(16, 16));
    EXPECT_EQ(tile.pixel(0, 0), QColor(Qt::black).rgb());
    EXPECT_EQ(tile.pixel(8, 0), QColor(Qt::white).rgb());
    EXPECT_EQ(tile.pixel(0, 8), QColor(Qt::white).rgb());
    EXPECT_EQ(tile.pixel(15, 15), QColor(Qt::black).rgb());
    scroll.setGridBackground(Qt::black, Qt::white);
    EXPECT_TRUE(scroll.gridView()->hasPattern());
    scroll.setDelegate(nullptr);
}
