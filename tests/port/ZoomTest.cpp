/*
 * Checks the rules that decide a window's zoom: the bounds of a step, the scales a page's viewport
 * asks for, the zoom remembered for a host, and the rectangle a double tap zooms to. Each test
 * opens a laid-out window, loads a page and changes the view through onEngine or an input event.
 * Results are read from the view state, the settings store or the recording shell. The screen
 * scale is shared by the whole process, so tests that change it put the old value back.
 */
#include "tests/port/ViewTestSupport.h"

#include "foundation/thread/CoreThreadContext.h"

#include <gtest/gtest.h>

using namespace viewtest;

namespace {

class Zoom : public ViewTest { };

TEST_F(Zoom, StepsStopAtTheirBoundsFromTheirStartValue)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, "<p>x</p>"));
    struct Case {
        float start;
        int step;
        float after;
    };
    // The bound is tested against the value before the step, not after it. Hence 1.95 is still
    // below 2.0 and goes to 2.05, and 0.55 goes to 0.45, while 2.0 and 0.5 stay put.
    const Case cases[] = {
        { 2.0f, 1, 2.0f },   // in at 2.0: nothing
        { 0.5f, 2, 0.5f },   // out at 0.5: nothing
        { 1.95f, 1, 2.05f }, // in from 1.95 passes 2.0
        { 0.55f, 2, 0.45f },
        { 1.0f, 1, 1.1f },
    };
    for (const Case& c : cases) {
        float zoom = 0;
        onEngine([&] {
            window->view().setZoom(c.start);
            window->view().zoomStep(c.step);
            zoom = window->view().zoom();
        });
        // Compared with a tolerance because a tenth has no exact float value.
        EXPECT_NEAR(zoom, c.after, 1e-5) << c.start << " step " << c.step;
    }
    // Command 21 with 0 goes back to the default zoom.
    set("DefaultZoomMultiplier", "15"); // tenths
    post(window, 21, 0);
    settle();
    EXPECT_NEAR(window->view().zoom(), 1.5f, 1e-5);
}

TEST_F(Zoom, ViewportScalesAndTheFixedScale)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, "<p>x</p>"));
    const float k = CoreThreadContext::instance().scale();
    CoreThreadContext::instance().setScale(1.0f);
    shell.clear();
    bool zoomed = true;
    onEngine([&] {
        // The third scale wins over the other two: the minimum rises from 0.5 to 1.0 and the
        // maximum falls from 3.0 to 1.0. With a fixed scale in force, setZoom returns false.
        window->view().setViewportScales(0.5f, 3.0f, 1.0f);
        zoomed = window->view().setZoom(1.5f);
    });
    settle();
    // A reference, so the checks further down see the state as it is after the later calls.
    const WindowViewState& v = window->viewState();
    EXPECT_FLOAT_EQ(v.minimumScale, 1.0f);
    EXPECT_FLOAT_EQ(v.maximumScale, 1.0f);
    EXPECT_FLOAT_EQ(v.fixedScale, 1.0f);
    EXPECT_FALSE(zoomed);
    EXPECT_EQ(shell.count(wcmd::ViewportScalesChanged), 1);

    // A screen scale of 2 doubles them; a zoom stored for the host wins.
    CoreThreadContext::instance().setScale(2.0f);
    settings->setHostZoom("zoom.test", 3.0f);
    ASSERT_TRUE(load(window, "<p>x</p>", QUrl("http://zoom.test/")));
    // 1.25 times the screen scale of 2 is 2.5, which again lifts the minimum (0.5 * 2 = 1.0). The
    // fixed scale would be 2.5 too, but the host's stored 3.0 replaces it. A maximum of 0 stays 0.
    onEngine([&] { window->view().setViewportScales(0.5f, 0, 1.25f); });
    EXPECT_FLOAT_EQ(v.minimumScale, 2.5f);
    EXPECT_FLOAT_EQ(v.maximumScale, 0);
    EXPECT_FLOAT_EQ(v.fixedScale, 3.0f);
    CoreThreadContext::instance().setScale(k);

    // A new page clears them, so zoom applies again.
    ASSERT_TRUE(load(window, "<p>y</p>", QUrl("http://other.test/")));
    EXPECT_FLOAT_EQ(v.fixedScale, 0);
    onEngine([&] { zoomed = window->view().setZoom(1.5f); });
    EXPECT_TRUE(zoomed);
}

TEST_F(Zoom, ThePagesOwnViewportMetaSetsTheScales)
{
    CWebView* window = openLaidOut();
    const float k = CoreThreadContext::instance().scale();
    // Set before the load, because the scales are worked out from the page's meta tag and the
    // screen scale while it loads. The minimum of 0.5 ends as 1.0, raised to the initial scale.
    CoreThreadContext::instance().setScale(1.0f);
    ASSERT_TRUE(load(window, "<head><meta name=viewport content='initial-scale=1.0, minimum-scale=0.5, maximum-scale=3'></head><p>x</p>"));
    settle();
    CoreThreadContext::instance().setScale(k);
    EXPECT_FLOAT_EQ(window->viewState().fixedScale, 1.0f);
    EXPECT_FLOAT_EQ(window->viewState().minimumScale, 1.0f);
}

// A false result does not mean that the zoom is unchanged: zoom() returns the new value
// afterwards.
TEST_F(Zoom, ThumbnailModeOfAPlainPageRefusesZoom)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, "<p>x</p>"));
    bool zoomed = true;
    onEngine([&] {
        window->view().setZoomingFlag(true);
        zoomed = window->view().setZoom(1.2f);
    });
    EXPECT_FALSE(zoomed);
    EXPECT_NEAR(window->view().zoom(), 1.2f, 1e-6); // stored all the same
}

TEST_F(Zoom, PerHostZoomIsClampedAndTheFirstOnAHostShowsTheTip)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, "<p>x</p>", QUrl("http://first.test/a")));
    shell.clear();
    // Stored zooms are kept within 0.5 and 6.0, so 7.0 is saved as 6.0 and the later 0.1 as 0.5.
    onEngine([&] { window->view().rememberZoomForHost(7.0f); });
    settle();
    float stored = 0;
    EXPECT_TRUE(settings->hostZoom("first.test", stored));
    EXPECT_FLOAT_EQ(stored, 6.0f);
    ASSERT_EQ(shell.count(wcmd::Tip), 1);
    for (const Received& r : shell.received()) {
        if (r.id == wcmd::Tip)
            EXPECT_EQ(r.value, 1);
    }
    onEngine([&] { window->view().rememberZoomForHost(0.1f); });
    settle();
    EXPECT_TRUE(settings->hostZoom("first.test", stored));
    EXPECT_FLOAT_EQ(stored, 0.5f);
    // The shell was not cleared in between, so a count still at 1 means the second call posted no
    // tip.
    EXPECT_EQ(shell.count(wcmd::Tip), 1); // the host is known now
}

TEST_F(Zoom, DoubleTapZoomsToTheBlock)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(load(window, "<body style='margin:0'><div style='height:1000px'></div>"
                             "<div style='margin-left:300px;width:80px;height:40px;background:#ccc'></div>"
                             "<div style='height:3000px'></div></body>"));
    // Makes the page's frame wider than the 768 view. The block covers x 300 to 380 and y 1000 to
    // 1040, so the tap below lands on its centre.
    onEngine([&] { window->view().setFrameAndZoom(QRect(0, 0, 980, 1024), 1.0f); });
    // clear() would not do here, since the zoom rectangles are kept by RecordingWrapper itself.
    shell.clearAll();
    touch(window, EngineEventRecord::DoubleTap, QPoint(340, 1020));
    ASSERT_TRUE(pumpMainUntil([&] { return !shell.zoomRects().empty(); }));
    const QRect r = shell.zoomRects().front();
    // 80 wide, widened to 104: r = 768 / 104 > 4, so 768 / 1.5 wide about the tap.
    EXPECT_EQ(r.width(), 512);
    // Half the width to the left of the tap, which gives 84.
    EXPECT_EQ(r.x(), 340 - 256);
    // 1024 / 1.5 is 682.67, truncated, so the rectangle keeps the proportions of the view.
    EXPECT_EQ(r.height(), 682);
    EXPECT_EQ(r.y(), 678); // 1020 - 1024 / 3, truncated
}

} // namespace
