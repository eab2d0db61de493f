/*
 * Checks how the picture image collects dirty rectangles, flushes them as repaint commands, and
 * computes scales, zooms and scroll steps. The image lives on the engine thread and talks to a
 * fake window, which answers from plain fields and logs the calls it gets. Commands posted by that
 * window travel through the real ShellThread to a recorder, which sees them once the test serves
 * the main loop. So a test acts inside onEngine, then pumps or drains the main loop before it
 * reads the recorder. Fields of the fake are set between those synchronous calls.
 */
#include "tests/webview/WebviewTestSupport.h"

#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/IThreadCmdHandler.h"
#include "foundation/thread/ShellThread.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "webview/picture/PageWaitingAnimer.h"
#include "webview/picture/WebViewPictureImage.h"

#include <QWebFrame>
#include <QWebPage>

using namespace webviewtest;

namespace {

WebCoreWorkerThread* engine() { return WebCoreWorkerThread::globalWebCoreThread(); }

// Window commands as the tab's wrapper receives them.
class RepaintRecorder : public IThreadCmdHandler {
public:
    bool handle(ShellCommand* command) override
    {
        ids.push_back(command->type);
        // Type 2 is the repaint command and the one whose payload is read; others, such as 69,
        // leave just their id. The region is copied, so it outlives the command.
        if (command->type == 2) {
            auto* region = command->payloadAs<RectRegion>();
            regions.push_back(*region);
        }
        return true;
    }
    std::vector<int> ids;
    std::vector<RectRegion> regions;
};

// The engine window as the picture image sees it; posts go through the real bridge.
class FakeWindow : public IPictureImageOwner {
public:
    bool hasHandler() const override { return handler != nullptr; }
    bool isActive() const override { return active; }
    bool postInvalidate(RectRegion region) override { return post(2, Payload::of(std::move(region))); }
    // The state is logged at once on the calling thread, while the command 69 it causes for type 6
    // arrives later through the main loop. A test can therefore see viewStates filled while the
    // recorder is still empty.
    void notifyViewState(int type) override
    {
        viewStates.push_back(type);
        if (type == 6)
            post(69);
    }
    IPageWaitingAnimation* waitingAnimer() override
    {
        // Made on first use, on the thread of the caller. Making it can itself post a command 69,
        // so an otherwise plain flush may put an extra id before its repaint.
        if (!animer)
            animer = std::make_unique<PageWaitingAnimer>(this);
        return animer.get();
    }
    bool secondPictureFlag() const override { return secondFlag; }
    bool repaintScrollFlag() const override { return repaintScroll; }
    void setRepaintScrollFlag(bool on) override { repaintScroll = on; }
    bool nightTheme() const override { return night; }
    OnePixelContext* drawingContextHolder() const override { return CoreThreadContext::instance().onePixelContext(); }
    QRect viewRect() const override { return view; }
    QRect visibleContentsRect() const override { return visible; }
    QWebPage* page() const override { return webPage; }
    QWebPage* companionPage() const override { return nullptr; }
    QPoint frameScrollPosition() const override { return QPoint(0, 0); }
    QPoint scrollPosition() const override { return scroll; }
    // Logs the position and also moves, so the image reads the new place back through
    // scrollPosition(). animateScroll below logs the target without moving, which leaves `scroll`
    // at the last direct jump.
    void scrollTo(const QPoint& p) override { scrolls.push_back(p); scroll = p; }
    void animateScroll(const QPoint&, const QPoint& to) override { animatedTo.push_back(to); }
    QSize contentsSize() const override { return contents; }
    QSize frameSize() const override { return frame; }
    bool widthLocked() const override { return widthLock; }
    bool thumbnailMode() const override { return false; }
    bool resizingFlag() const override { return resizing; }
    void setResizingFlag(bool on) override { resizing = on; }
    void setFrameRect(const QRect& r) override { frameRects.push_back(r); }
    void setCompanionFrameRect(const QRect&) override { }
    void relayoutThumbnail() override { }
    void layout(bool full) override { layouts.push_back(full); }
    void setPreview(float f, int x, int y) override { previewFactor = f; preview = QPoint(x, y); }

    bool post(int id, std::unique_ptr<Payload> payload = nullptr)
    {
        // Without a handler nothing is queued and the caller learns it from the false result; the
        // payload is freed on return.
        if (!handler)
            return false;
        auto* record = new ShellCommand;
        record->type = id;
        record->handler = handler;
        record->payload = std::move(payload);
        // The raw record is handed over here and is not touched or deleted afterwards.
        ShellThread::instance().post(record);
        return true;
    }

    IThreadCmdHandler* handler = nullptr;
    // The defaults let a flush through: active, secondFlag and repaintScroll are all on. A test
    // that wants to look at the collected region switches one of them off.
    bool active = true, secondFlag = true, repaintScroll = true, night = false, widthLock = false, resizing = false;
    QRect view { 0, 0, 768, 1024 };
    QRect visible { 0, 0, 768, 1024 };
    // Null until a test makes a page on the engine thread; TearDown deletes it there.
    QWebPage* webPage = nullptr;
    QPoint scroll;
    QSize contents { 768, 3000 }, frame { 768, 1024 };
    std::vector<QPoint> scrolls, animatedTo;
    std::vector<QRect> frameRects;
    std::vector<bool> layouts;
    std::vector<int> viewStates;
    float previewFactor = 1.0f;
    QPoint preview;
    std::unique_ptr<PageWaitingAnimer> animer;
};

// A picture image and its window, made and used on the engine thread.
class PictureImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorder is registered and set as the handler before the image exists, so a command
        // posted from its first moment on has a receiver.
        ShellThread::instance().registerHandler(&recorder);
        window.handler = &recorder;
        onEngine([&] { image = std::make_unique<WebViewPictureImage>(&window); });
    }
    void TearDown() override
    {
        // All three are destroyed on the engine thread, where they are made and used. The image
        // goes first, because it reaches the animer and the page through the window.
        onEngine([&] {
            image.reset();
            window.animer.reset();
            delete window.webPage;
        });
        // Repaints still on their way reach the recorder, which frees their regions.
        drainMain();
        // Unregistered only after the queue was served, since the recorder is a member of the
        // fixture and must not be called once that is gone.
        ShellThread::instance().unregisterHandler(&recorder);
        drainMain();
    }
    static void onEngine(const std::function<void()>& call) { engine()->performSync(call); }
    std::vector<QRect> dirty()
    {
        // The rectangles are copied out on the engine thread, so the test can compare them without
        // touching the image.
        std::vector<QRect> rects;
        onEngine([&] { rects = image->dirtyRegion().rects(); });
        return rects;
    }
    RepaintRecorder recorder;
    FakeWindow window;
    std::unique_ptr<WebViewPictureImage> image;
};

} // namespace

TEST_F(PictureImageTest, InvalidationsOfOneRunLoopPassBecomeOneRepaintCommand)
{
    onEngine([&] {
        // All eleven calls run inside one synchronous block, so the engine loop gets no turn
        // between them and the flush is still pending at the end. The ten squares lie side by side
        // from x 0 to 100; the 5 × 5 one is covered already and does not raise the count.
        for (int i = 0; i < 10; ++i)
            image->invalidate(QRect(10 * i, 0, 10, 10), WebViewImage::Flush::NextTurn);
        image->invalidate(QRect(0, 0, 5, 5), WebViewImage::Flush::NextTurn); // held by the first
        EXPECT_TRUE(image->isFlushPending());
    });
    ASSERT_TRUE(pumpUntil([&] { return recorder.regions.size() == 1; }));
    onEngine([] {}); // a later pass of the engine loop posts nothing more
    drainMain();
    // The first flush made the waiting indicator, which asked for a font (69).
    EXPECT_EQ(recorder.ids, (std::vector<int> { 69, 2 }));
    EXPECT_EQ(recorder.regions[0].count(), 10);
    EXPECT_EQ(recorder.regions[0].bounds(), QRect(0, 0, 100, 10));
    EXPECT_TRUE(dirty().empty());
}

TEST_F(PictureImageTest, AFlushKeepsTheRegionWhileInactiveAndDropsItWithoutAHandler)
{
    // An inactive window differs from a missing handler: the first keeps the region, and the next
    // active flush sends old and new rectangles together in one command; the second loses it.
    window.active = false;
    onEngine([&] { image->invalidate(QRect(0, 0, 50, 50), WebViewImage::Flush::Now); });
    drainMain();
    EXPECT_TRUE(recorder.regions.empty());
    EXPECT_EQ(dirty(), std::vector<QRect> { QRect(0, 0, 50, 50) }) << "kept for a later flush";

    window.active = true;
    onEngine([&] { image->invalidate(QRect(60, 0, 10, 10), WebViewImage::Flush::Now); });
    ASSERT_TRUE(pumpUntil([&] { return recorder.regions.size() == 1; }));
    EXPECT_EQ(recorder.regions[0].rects(), (std::vector<QRect> { QRect(0, 0, 50, 50), QRect(60, 0, 10, 10) }));

    window.handler = nullptr;
    onEngine([&] { image->invalidate(QRect(0, 0, 5, 5), WebViewImage::Flush::Now); });
    drainMain();
    EXPECT_EQ(recorder.regions.size(), 1u);
    EXPECT_TRUE(dirty().empty()) << "no wrapper: dropped";

    // The picture flags hold the posting back.
    window.handler = &recorder;
    // Each flag is switched off alone, with the other one on, so each is shown to block by itself.
    // The two squares meet only at the corner (5, 5), so both stay as separate rectangles.
    window.secondFlag = false;
    onEngine([&] { image->invalidate(QRect(0, 0, 5, 5), WebViewImage::Flush::Now); });
    window.secondFlag = true;
    window.repaintScroll = false;
    onEngine([&] { image->invalidate(QRect(5, 5, 5, 5), WebViewImage::Flush::Now); });
    drainMain();
    EXPECT_EQ(recorder.regions.size(), 1u);
    EXPECT_EQ(dirty().size(), 2u);
}

TEST_F(PictureImageTest, ScrollingMovesPendingRectanglesAndAddsTheExposedStrip)
{
    window.active = false; // keep what is collected
    onEngine([&] {
        image->invalidate(QRect(0, 100, 50, 50), WebViewImage::Flush::Now);
        // Contents move up by 30: the pending rectangle goes from y 100 to 70, and the strip
        // uncovered at the bottom starts at 460 - 30 = 430 and is 30 high.
        image->scrollContents(QPoint(0, -30), QRect(0, 0, 320, 460), QRect(0, 0, 320, 460));
    });
    EXPECT_EQ(dirty(), (std::vector<QRect> { QRect(0, 70, 50, 50), QRect(0, 430, 320, 30) }));
}

TEST_F(PictureImageTest, ScaleGivesTheLogicalSizeUnlessTheWidthIsLocked)
{
    onEngine([&] {
        // The logical size is the given size divided by the scale: 320 / 2 = 160 and 460 / 2 =
        // 230.
        image->setScale(QSize(320, 460), 2.0f, { .evenWhenWidthLocked = true, .alsoBaseScale = true });
        EXPECT_EQ(image->logicalSize(), QSize(160, 230));
        EXPECT_FLOAT_EQ(image->baseScale(), 2.0f);
        window.widthLock = true;
        // With the width locked and no evenWhenWidthLocked the whole call is ignored: size and
        // scale both keep their earlier values.
        image->setScale(QSize(320, 460), 4.0f, { .alsoBaseScale = true });
        EXPECT_EQ(image->logicalSize(), QSize(160, 230));
        EXPECT_FLOAT_EQ(image->scale(), 2.0f);
        // The option overrides the lock. 321 / 3 is 107 and 461 / 3 = 153.67 becomes 154, so the
        // size is not truncated. Without alsoBaseScale the base stays at 2.
        image->setScale(QSize(321, 461), 3.0f, { .evenWhenWidthLocked = true });
        EXPECT_EQ(image->logicalSize(), QSize(107, 154));
        EXPECT_FLOAT_EQ(image->baseScale(), 2.0f);
    });
}

TEST(PictureImageZoom, ReflowScrollJumpsHalfwayWithinAFifthOfTheViewThenAnimates)
{
    struct Case {
        // The view is 1000 wide and the start is x 0. The animated rest is half the distance, at
        // most a fifth of the view (200), and below a twentieth (50) there is no animation. Target
        // 80 has a half of 40 and is too near; 100 has exactly 50 and jumps to 50; 1000 has 500,
        // cut to 200, and jumps to 800. The jump takes the target's y at once.
        int target;
        bool animate;
        int jump;
    } cases[] = { { 80, false, 0 }, { 100, true, 50 }, { 1000, true, 800 }, { -1000, true, -800 }, { 0, false, 0 } };
    for (const Case& c : cases) {
        const auto step = WebViewPictureImage::reflowScrollStep(0, QPoint(c.target, 40), 1000, false);
        EXPECT_EQ(step.animate, c.animate) << c.target;
        if (c.animate)
            EXPECT_EQ(step.jump, QPoint(c.jump, 40)) << c.target;
    }
    EXPECT_FALSE(WebViewPictureImage::reflowScrollStep(0, QPoint(1000, 0), 1000, true).animate) << "width lock";
}

TEST_F(PictureImageTest, APreviewZoomOutCentresNarrowContents)
{
    window.contents = QSize(600, 3000);
    // Inactive, so the invalidated region stays in the image, where dirty() can read it at the
    // end.
    window.active = false;
    onEngine([&] {
        window.webPage = new QWebPage;
        // The preview factor is the inverse of the zoom, 1 / 0.5 = 2, and the 768 wide view then
        // spans 1536. The repaint covers the view rectangle itself, not the scaled one.
        EXPECT_TRUE(image->zoom(0.5f, true, false, QPoint(0, 0)));
    });
    // Scaled view 1536 wide over 600 of contents: shifted by (600 - 1536) / 2.
    EXPECT_EQ(window.preview.x(), -468);
    EXPECT_FLOAT_EQ(window.previewFactor, 2.0f);
    onEngine([&] { EXPECT_EQ(image->previewOffset(), QPoint(-468, 0)); });
    EXPECT_EQ(dirty(), std::vector<QRect> { QRect(0, 0, 768, 1024) });
}

TEST_F(PictureImageTest, AReflowZoomAtTheOriginLaysOutAndInvalidatesWithoutScrolling)
{
    onEngine([&] {
        EXPECT_FALSE(image->zoom(2.0f, false, true, QPoint(0, 0))) << "no page yet";
        window.webPage = new QWebPage;
        // Starts off 1 on purpose, so the later check shows that a reflow zoom resets a leftover
        // preview factor.
        window.previewFactor = 0.5f;
        EXPECT_TRUE(image->zoom(2.0f, false, true, QPoint(0, 0)));
        EXPECT_FLOAT_EQ(image->baseScale(), 2.0f);
    });
    EXPECT_EQ(window.frameRects, std::vector<QRect> { QRect(0, 0, 768, 1024) });
    // One entry in each list also shows that the refused zoom before the page existed set no frame
    // and laid out nothing.
    EXPECT_EQ(window.layouts, std::vector<bool> { true });
    EXPECT_TRUE(window.scrolls.empty());
    EXPECT_FLOAT_EQ(window.previewFactor, 1.0f);
    ASSERT_TRUE(pumpUntil([&] { return recorder.regions.size() == 1; }));
    EXPECT_EQ(recorder.regions[0].rects(), std::vector<QRect> { QRect(0, 0, 768, 1024) });
}

TEST_F(PictureImageTest, TheWaitingAnimationIsNeverShownAndAsksForAFontOnce)
{
    onEngine([&] {
        IPageWaitingAnimation* animer = window.waitingAnimer();
        EXPECT_FALSE(animer->isAnimating());
        // Starting must not change isAnimating(), and neither may a stop that follows it.
        animer->startAnimation();
        EXPECT_FALSE(animer->isAnimating());
        animer->stopAnimation(true);
        EXPECT_FALSE(animer->isAnimating());
    });
    EXPECT_EQ(window.viewStates, std::vector<int> { 6 });
    onEngine([&] {
        PageWaitingAnimer::setDrawingSettings(QStringLiteral("Loading"), Qt::gray, QFont(QStringLiteral("Sans"), 12));
        // The drawing settings are shared by all animers, so a second one finds the font already
        // set and does not ask the window for it.
        PageWaitingAnimer second(&window);
        // Takes the font away again. The settings outlive this test, and a font left behind would
        // keep command 69 from tests that expect it.
        PageWaitingAnimer::setDrawingSettings(QString(), Qt::black, std::nullopt);
    });
    EXPECT_EQ(window.viewStates, std::vector<int> { 6 }) << "a font is set: no command 69";
    ASSERT_TRUE(pumpUntil([&] { return !recorder.ids.empty(); }));
    EXPECT_EQ(recorder.ids, std::vector<int> { 69 });
}

TEST_F(PictureImageTest, TheBackgroundIsClearedOnlyWithTheOnePixelContext)
{
    onEngine([&] {
        // Whether a one pixel context exists depends on where the test runs, so the expected
        // result is taken from the core context instead of being fixed. Clearing must return
        // normally in both cases, and releasing reports true in both.
        const bool expected = CoreThreadContext::instance().onePixelContext() != nullptr;
        EXPECT_EQ(image->ensureContext(), expected);
        image->clearBackground();
        EXPECT_TRUE(image->releaseContext());
        EXPECT_FALSE(image->hasContext());
    });
}

TEST_F(PictureImageTest, AReflowZoomKeepsTheTouchedBlockAndLinesItsLeftEdgeUp)
{
    onEngine([&] {
        window.webPage = new QWebPage;
        // Positions in the page below are worked out against this size; half of it, 384 and 512,
        // is what centring subtracts from the touched point.
        window.webPage->setViewportSize(QSize(768, 1024));
        // The markup refers to no outside resources, so the blocks can be hit by the zoom right
        // after this call. The first block spans x 200 to 600 and y 100 to 200, the second x 100
        // to 600 and y 300 to 400.
        window.webPage->mainFrame()->setHtml(QStringLiteral(
            "<html><body style='margin:0'>"
            "<div style='position:absolute;left:200px;top:100px;width:400px;height:100px;background:#c00'></div>"
            "<div id=b style='margin:300px 0 0 100px;width:500px;height:100px;background:#0c0'></div>"
            "</body></html>"));
        // The absolutely placed block is anchored but not lined up.
        EXPECT_TRUE(image->zoom(2.0f, false, false, QPoint(300, 150)));
    });
    // c = (300, 150): a quarter into the block's width, half into its height;
    // the view centres that point, and the target keeps it.
    ASSERT_FALSE(window.scrolls.empty());
    EXPECT_EQ(window.scrolls.front(), QPoint(200 + 100 - 384, 100 + 50 - 512));
    EXPECT_EQ(window.scroll, QPoint(-84, -362)) << "no left alignment for a positioned block";

    // The log, the position and, just below, the scale go back to their starting values, so the
    // second zoom to 2 is again a change from 1 and begins at the origin.
    window.scrolls.clear();
    window.scroll = QPoint(0, 0);
    onEngine([&] {
        image->setScale(QSize(768, 1024), 1.0f, { .evenWhenWidthLocked = true, .alsoBaseScale = true });
        EXPECT_TRUE(image->zoom(2.0f, false, false, QPoint(350, 350)));
    });
    // The static block at x 100: its left edge goes 6 units inside the view.
    // Centring the point first scrolled to x -34; from there d = (94 + 34) / 2
    // = 64 (at least 38, at most 153): a jump to 30, then the animation to 94.
    EXPECT_EQ(window.scrolls.front(), QPoint(100 + 250 - 384, 300 + 50 - 512));
    ASSERT_EQ(window.animatedTo.size(), 1u);
    EXPECT_EQ(window.animatedTo.front().x(), 94);
    // The fake does not carry out the animation, so the last direct scroll is still the jump.
    EXPECT_EQ(window.scrolls.back().x(), 30);
    EXPECT_FALSE(window.resizing) << "the flags come back";
    // Were this left off, later flushes would hold their regions back instead of posting them.
    EXPECT_TRUE(window.repaintScroll);
}
