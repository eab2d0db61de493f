#include "tests/port/ViewTestSupport.h"

#include "engine/page/WholeContentsViewport.h"

#include <gtest/gtest.h>

using namespace viewtest;

namespace {

// 3000 px of page: a 64-px yellow square at y = 2100 on blue, a block at
// y = 2500 that scripts recolour.
const QString kLongPage = QStringLiteral(
    "<html><body style='margin:0;background:#0000ff'>"
    "<div style='height:2100px;background:#ff0000'></div>"
    "<div style='width:64px;height:64px;background:#ffff00'></div>"
    "<div style='height:336px'></div>"
    "<div id=late style='height:100px;background:#00ff00'></div>"
    "<div style='height:400px'></div></body></html>");

QImage paintTile(CWebView* window, const QPoint& at, float scale)
{
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    onEngine([&] {
        QPainter painter(&image);
        painter.scale(scale, scale);
        painter.translate(-at);
        window->view().paint(painter, QRect(at, QSize(int(256 / scale), int(256 / scale))));
    });
    return image;
}

class FrameView : public ViewTest {
protected:
    // A shown tab's window on the test clock, its view the screen's, with
    // the long page committed.
    CWebView* openOnTheTestClockAndLoad()
    {
        platform::Clock::useTestClock();
        CWebView* window = open(&shell);
        send(window, 82, 1);
        onEngine([&] { window->view().setViewRect(QRect(0, 0, 768, 1024)); });
        EXPECT_TRUE(load(window, kLongPage));
        return window;
    }
};

TEST_F(FrameView, ATileFarBelowTheScreenPaintsAtAnyScale)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, kLongPage));
    // After the commit the shell lays the page out at 980.
    onEngine([&] { window->view().setFrameAndZoom(QRect(0, 0, 980, 1024), 1.0f); });
    settle();
    const WindowView::ContentsSizeAndOffset size = [&] {
        WindowView::ContentsSizeAndOffset s;
        onEngine([&] { s = window->view().contentsSizeAndOffset(); });
        return s;
    }();
    EXPECT_EQ(size.width, 980);
    EXPECT_EQ(size.height, 3000);

    const QImage one = paintTile(window, QPoint(0, 2100), 1);
    EXPECT_EQ(QColor(one.pixel(10, 10)), QColor(Qt::yellow));
    EXPECT_EQ(QColor(one.pixel(100, 100)), QColor(Qt::blue));
    const QImage two = paintTile(window, QPoint(0, 2100), 2);
    EXPECT_EQ(QColor(two.pixel(100, 100)), QColor(Qt::yellow));
    EXPECT_EQ(QColor(two.pixel(140, 140)), QColor(Qt::blue));
    const QImage half = paintTile(window, QPoint(0, 2000), 0.5f);
    EXPECT_EQ(QColor(half.pixel(10, 10)), QColor(Qt::red));
    EXPECT_EQ(QColor(half.pixel(10, 60)), QColor(Qt::yellow));
}

TEST_F(FrameView, RepaintsBelowTheScreenReachThePictureImage)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, kLongPage));
    onEngine([&] { window->view().setFrameAndZoom(QRect(0, 0, 980, 1024), 1.0f); });
    settle();
    {
        std::lock_guard<std::mutex> lock(factory.log.mutex);
        factory.log.invalidated.clear();
    }
    eval(window, "document.getElementById('late').style.background = '#00ffff';");
    const QRect late(0, 2500, 980, 100);
    auto covered = [&] {
        std::lock_guard<std::mutex> lock(factory.log.mutex);
        QRegion region;
        for (const QRect& r : factory.log.invalidated)
            region += r;
        return region.contains(late);
    };
    EXPECT_TRUE(pumpMainUntil(covered));
}

// The engine posts its repaint notices, so those raised by the style pass
// and layout a paint runs first arrive after it: each notice names the first
// paint that may not have drawn its change, the one still ending when it was
// raised; notices raised after a paint name a later one.
TEST_F(FrameView, EachRepaintNoticeNamesThePaintItWasRaisedBeforeTheEndOf)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, kLongPage));
    onEngine([&] { window->view().setFrameAndZoom(QRect(0, 0, 980, 1024), 1.0f); });
    settle();
    const QRect late(0, 2500, 980, 100);
    // The notices for the recoloured block, once one has come.
    auto noticesOfLate = [&] {
        std::lock_guard<std::mutex> lock(factory.log.mutex);
        std::vector<uint64_t> out;
        for (const auto& [rect, paint] : factory.log.notices)
            if (rect.intersects(late))
                out.push_back(paint);
        return out;
    };
    auto clearLog = [&] {
        std::lock_guard<std::mutex> lock(factory.log.mutex);
        factory.log.notices.clear();
    };
    struct Case {
        const char* name;
        const char* script;
    } cases[] = {
        { "raised by the paint's own style pass", "document.getElementById('late').style.background = '%1';" },
        { "raised before the paint, in its turn",
          "document.getElementById('late').style.background = '%1'; document.body.offsetHeight;" },
    };
    const char* colours[] = { "#00ffff", "#ff00ff" };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLog();
        uint64_t paint = 0;
        onEngine([&] {
            window->page()->mainFrame()->evaluateJavaScript(QString::fromLatin1(c.script).arg(QLatin1String(colours[k++])));
            QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
            QPainter painter(&image);
            painter.translate(0, -2400);
            paint = window->view().paint(painter, QRect(0, 2400, 256, 256));
        });
        ASSERT_GT(paint, 0u);
        ASSERT_TRUE(pumpMainUntil([&] { return !noticesOfLate().empty(); }));
        settle();
        for (uint64_t raisedBefore : noticesOfLate())
            EXPECT_EQ(raisedBefore, paint);

        // A change after the paint: its notice names a later one.
        clearLog();
        eval(window, "document.getElementById('late').style.background = '#0000ff';");
        ASSERT_TRUE(pumpMainUntil([&] { return !noticesOfLate().empty(); }));
        for (uint64_t raisedBefore : noticesOfLate())
            EXPECT_GT(raisedBefore, paint);
    }
}

TEST_F(FrameView, TheWaitingAnimationStopsAtTheFirstNonEmptyRepaint)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, "<p>x</p>"));
    onEngine([&] {
        window->waitingAnimer()->setStopOnPaint(false);
        window->viewState().chrome->invalidate(QRect(0, 0, 10, 10));
    });
    EXPECT_EQ(factory.animations.stops.load(), 0);
    onEngine([&] {
        window->waitingAnimer()->setStopOnPaint(true);
        window->viewState().chrome->invalidate(QRect(5, 5, 0, 10));
        window->viewState().chrome->invalidate(QRect(5, 5, 10, 0));
    });
    EXPECT_EQ(factory.animations.stops.load(), 0);
    onEngine([&] { window->viewState().chrome->invalidate(QRect(5, 5, 1, 1)); });
    EXPECT_EQ(factory.animations.stops.load(), 1);
}

TEST_F(FrameView, FitScaleHalfASecondAfterTheCommit)
{
    CWebView* window = openOnTheTestClockAndLoad();
    ASSERT_FALSE(HasFailure());
    FrameViewState* view = window->frameView();
    bool timing = false;
    onEngine([&] {
        timing = view->isFitTimerActive();
        // The page lays out at 980: its visible content width.
        window->view().setFrameAndZoom(QRect(0, 0, 980, 1280), 1.0f);
    });
    EXPECT_TRUE(timing);
    EXPECT_TRUE(view->isThumbnailMode());
    onEngine([] { platform::Clock::advance(0.49); QCoreApplication::processEvents(); });
    EXPECT_FALSE(view->fitDone());
    onEngine([] { platform::Clock::advance(0.02); QCoreApplication::processEvents(); });
    onEngine([] { QCoreApplication::processEvents(); });
    EXPECT_TRUE(view->fitDone());
    EXPECT_NEAR(view->fitScale(), 768.0f / 980.0f, 1e-4);
    EXPECT_NEAR(window->pictureImage()->scale(), 0.7837f, 1e-4);

    // A new page in thumbnail mode with the fit done takes the stored scale at once.
    onEngine([&] {
        window->pictureImage()->setScale(QSize(768, 1024), 1.0f, { .evenWhenWidthLocked = true, .alsoBaseScale = true });
        view->applyScaleForNewPage();
        timing = view->isFitTimerActive();
    });
    EXPECT_FALSE(timing);
    EXPECT_NEAR(window->pictureImage()->scale(), 0.7837f, 1e-4);
}

// A desktop page lays out at least 900 wide whatever the window's layout size
// is: the fit must fill the screen with that width also when it runs before
// the shell's first scale has reached the window (a busy main thread).
TEST_F(FrameView, TheFitOfADesktopPageUsesTheWidthItLaysOutAt)
{
    CWebView* window = openOnTheTestClockAndLoad();
    ASSERT_FALSE(HasFailure());
    FrameViewState* view = window->frameView();
    onEngine([] { platform::Clock::advance(0.51); QCoreApplication::processEvents(); });
    onEngine([] { QCoreApplication::processEvents(); });
    EXPECT_TRUE(view->fitDone());
    EXPECT_NEAR(view->fitScale(), 768.0f / 900.0f, 1e-4);
    EXPECT_NEAR(window->pictureImage()->scale(), 768.0f / 900.0f, 1e-4);
}

TEST_F(FrameView, ThumbnailModeChanges)
{
    CWebView* window = openLaidOut();
    FrameViewState* view = window->frameView();
    ASSERT_TRUE(load(window, "<p>x</p>"));
    onEngine([&] {
        view->setThumbnailModeFlag(true);
        factory.log.invalidated.clear();
        // The same value with another rectangle does nothing.
        view->setThumbnailMode(true, QRect(1, 2, 3, 4));
    });
    EXPECT_TRUE(factory.log.invalidated.empty());
    onEngine([&] { view->setThumbnailMode(false); });
    EXPECT_FALSE(view->isThumbnailMode());
    EXPECT_FALSE(factory.log.invalidated.empty()); // the whole view repaints

    // On a document without body, leaving the mode clears fit done.
    onEngine([&] {
        view->setThumbnailModeFlag(true);
        window->page()->mainFrame()->setContent("<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml");
        QCoreApplication::processEvents();
        view->updateFitZoom(FrameViewState::FitUpdate::Recompute);
    });
    EXPECT_TRUE(view->fitDone());
    onEngine([&] { view->setThumbnailMode(false); });
    EXPECT_FALSE(view->fitDone());
    // A companion page's view starts out of thumbnail mode.
    EXPECT_FALSE(window->companionFrameView()->isThumbnailMode());
}

TEST_F(FrameView, AFitOfAnEmptyPageChangesNothing)
{
    CWebView* window = open(&shell);
    FrameViewState* view = window->frameView();
    onEngine([&] {
        window->view().setViewRect(QRect(0, 0, 768, 1024));
        view->startFitTimer(0.5);
        view->updateFitZoom(FrameViewState::FitUpdate::RecomputeCentred);
    });
    EXPECT_FALSE(view->isFitTimerActive());
    EXPECT_FALSE(view->fitDone());
}

} // namespace
