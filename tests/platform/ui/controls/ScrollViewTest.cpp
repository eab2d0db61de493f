/*
 * Drives a ScrollView in a real window with simulated fingers and checks where it comes to rest
 * and which delegate calls it made on the way. The fixture puts the platform on a test clock, so
 * waiting moves decelerations, springs and zoom animations on without real delay. A recorder
 * serves as the delegate: it logs the calls as strings and also names the view to zoom. The last
 * test adds a recognizer and a logging content view to check how touches are held back and then
 * taken away.
 */
#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/ScrollView.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace ui;

// Records the delegate calls, folding runs of did-scroll and did-zoom.
struct Recorder : ScrollViewDelegate {
    std::vector<std::string> calls;
    // Null until addZoomView() fills it, so the plain scrolling tests offer no view to zoom.
    RefPtr<View> zoomed;
    double endScale = 0;
    void add(const std::string& call)
    {
        // How many steps a motion takes is of no interest, so a run of equal calls becomes one
        // entry. Only neighbours fold: didScroll, willBeginDecelerating, didScroll stays three
        // entries.
        if (!calls.empty() && calls.back() == call && (call == "didScroll" || call == "didZoom"))
            return;
        calls.push_back(call);
    }
    void scrollViewDidScroll(ScrollView&) override { add("didScroll"); }
    void scrollViewWillBeginDragging(ScrollView&) override { add("willBeginDragging"); }
    void scrollViewDidEndDragging(ScrollView&, bool decelerate) override
    {
        add(decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { add("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { add("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override { add("didEndScrollingAnimation"); }
    View* viewForZoomingInScrollView(ScrollView&) override { return zoomed.get(); }
    void scrollViewWillBeginZooming(ScrollView&, View*) override { add("willBeginZooming"); }
    void scrollViewDidZoom(ScrollView&) override { add("didZoom"); }
    void scrollViewDidEndZooming(ScrollView&, View*, double scale) override
    {
        add("didEndZooming");
        endScale = scale;
    }
};

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test clock and the dispatcher are in place before the window and the driver exist,
        // so no touch or motion starts on the real clock.
        platform::Clock::useTestClock();
        GestureDispatcher::install();
        window = makeRef<Window>(Rect(0, 0, 768, 1024));
        scroll = makeRef<ScrollView>(Rect(0, 0, 768, 1024));
        scroll->setDelegate(&recorder);
        window->addSubview(scroll);
        window->makeKeyAndVisible();
        driver = std::make_unique<InputDriver>(*window);
    }
    void TearDown() override { platform::Clock::useRealClock(); }

    // Adds a view that is both the whole content and the view to zoom. The content size equals the
    // view's size at scale 1, so tests can derive the zoomed size by multiplying.
    void addZoomView(Size size)
    {
        recorder.zoomed = makeRef<View>(Rect(Point(), size));
        scroll->addSubview(recorder.zoomed);
        scroll->setContentSize(size);
    }

    RefPtr<Window> window;
    RefPtr<ScrollView> scroll;
    Recorder recorder;
    // Declared last and so destroyed first, before the window it was built on.
    std::unique_ptr<InputDriver> driver;
};

using Calls = std::vector<std::string>;

TEST_F(ScrollViewTest, AFlickDeceleratesWithTheDelegateCallsInOrder)
{
    scroll->setContentSize(Size(768, 5000));
    // The finger goes up 400 points in 0.1 s, about 4000 pt/s, so the page is still moving fast at
    // release. The offset can grow to 5000 - 1024 = 3976.
    driver->drag(Point(400, 800), Point(400, 400), 0.1, 10);
    EXPECT_TRUE(scroll->isDecelerating());
    const double released = scroll->contentOffset().y();
    driver->wait(5);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_GT(scroll->contentOffset().y(), released + 100);
    // didScroll appears twice because the calls between the drag and the deceleration split the
    // run.
    EXPECT_EQ(recorder.calls, (Calls{"willBeginDragging", "didScroll", "didEndDragging(decelerate)",
                                     "willBeginDecelerating", "didScroll", "didEndDecelerating"}));
}

TEST_F(ScrollViewTest, AReleasePastTheEdgeSpringsBack)
{
    scroll->setContentSize(Size(768, 5000));
    driver->drag(Point(400, 300), Point(400, 700), 1.0, 30); // pulls the top down
    driver->wait(1);
    EXPECT_EQ(scroll->contentOffset(), Point(0, 0));
    // The way back from past the edge is reported as a deceleration, not as a scrolling animation.
    EXPECT_EQ(recorder.calls.back(), "didEndDecelerating");
}

TEST_F(ScrollViewTest, PagingSnapsToTheNextPageAfterAFlick)
{
    scroll->setPagingEnabled(true);
    scroll->setContentSize(Size(768 * 3, 1024));
    // The drag covers 300 points, less than half of the 768 point page, so distance alone would
    // not turn it. At 1500 pt/s the speed does.
    driver->drag(Point(600, 500), Point(300, 500), 0.2, 10);
    driver->wait(1);
    EXPECT_EQ(scroll->contentOffset(), Point(768, 0));
    // Here it is 100 points at 50 pt/s, and the view returns to the page at 768.
    driver->drag(Point(300, 500), Point(200, 500), 2.0, 60); // slow and short: stays
    driver->wait(1);
    EXPECT_EQ(scroll->contentOffset(), Point(768, 0));
}

TEST_F(ScrollViewTest, APinchPastTheMaximumSettlesAtTheMaximum)
{
    addZoomView(Size(768, 1024));
    scroll->setMaximumZoomScale(2.0);
    // The spread grows by 250 / 100 = 2.5, past the limit of 2.0, so the release has to bring the
    // scale back.
    driver->pinch(Point(384, 512), 100, 250);
    driver->wait(1);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2.0);
    // The delegate hears the settled scale, not the 2.5 reached under the fingers.
    EXPECT_DOUBLE_EQ(recorder.endScale, 2.0);
    EXPECT_EQ(scroll->contentSize(), Size(1536, 2048));
    // front() and back() need a non-empty log, so this stops the test first.
    ASSERT_GE(recorder.calls.size(), 3u);
    EXPECT_EQ(recorder.calls.front(), "willBeginZooming");
    EXPECT_EQ(recorder.calls.back(), "didEndZooming");
}

TEST_F(ScrollViewTest, ZoomToRectFillsTheViewWithTheRectangle)
{
    addZoomView(Size(768, 1024));
    scroll->setMaximumZoomScale(4.0);
    // The rectangle is half the view in both directions, which gives a scale of 768 / 384 = 2. Its
    // origin scales too: (384, 512) becomes the offset (768, 1024).
    scroll->zoomToRect(Rect(384, 512, 384, 512), true);
    driver->wait(1);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2.0);
    EXPECT_EQ(scroll->contentOffset(), Point(768, 1024));
    EXPECT_EQ(recorder.calls.back(), "didEndZooming");

    scroll->setZoomScale(9.0, false); // clamped, not animated: no end call
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 4.0);
    EXPECT_EQ(recorder.calls.back(), "didScroll");
}

// A drag that begins while an animated zoom runs (a double tap's) lands the
// zoom where it was going, reported as ended, and then moves the page.
TEST_F(ScrollViewTest, ADragDuringAZoomAnimationFinishesTheZoomFirst)
{
    addZoomView(Size(768, 1024));
    scroll->setMaximumZoomScale(4.0);
    scroll->zoomToRect(Rect(0, 0, 384, 512), true);
    driver->wait(0.05);
    // Guards the premise: if the animation were already over, the drag below would prove nothing.
    ASSERT_TRUE(scroll->isZooming());
    driver->drag(Point(384, 800), Point(384, 500), 0.2, 10);
    driver->wait(3);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2.0);
    EXPECT_DOUBLE_EQ(recorder.endScale, 2.0);
    EXPECT_FALSE(scroll->isZooming());
    // The zoom target starts at the content's origin, so the zoom ends at offset 0 and the
    // finger's 300 points count from there.
    EXPECT_GE(scroll->contentOffset().y(), 300) << "the page followed the finger from the zoom's end";
    const auto ended = std::find(recorder.calls.begin(), recorder.calls.end(), "didEndZooming");
    const auto dragged = std::find(recorder.calls.begin(), recorder.calls.end(), "willBeginDragging");
    // Iterators into the same log compare by position. Without a didEndZooming entry, ended is
    // end() and the check fails too.
    EXPECT_TRUE(ended < dragged) << "the zoom ends before the drag begins";
}

TEST_F(ScrollViewTest, AnAnimatedOffsetEndsWithTheScrollingAnimationCall)
{
    scroll->setContentSize(Size(768, 5000));
    scroll->setContentOffset(Point(0, 900), true);
    driver->wait(1);
    EXPECT_EQ(scroll->contentOffset(), Point(0, 900));
    // No dragging or decelerating calls: an offset animated from code has its own closing call.
    EXPECT_EQ(recorder.calls, (Calls{"didScroll", "didEndScrollingAnimation"}));
}

TEST_F(ScrollViewTest, ItsRecognizersAnswerTheToolkitClassNames)
{
    scroll->setPagingEnabled(true);
    std::vector<QString> names;
    // The comparison below covers the order of the recognizers as well as their names, with paging
    // switched on beforehand.
    for (const auto& r : scroll->gestureRecognizers())
        names.push_back(r->className());
    EXPECT_EQ(names, (std::vector<QString>{"UIScrollViewPanGestureRecognizer", "UIScrollViewPinchGestureRecognizer",
                                           "UIScrollViewPagingSwipeGestureRecognizer"}));
    EXPECT_EQ(PanGestureRecognizer().className(), "UIPanGestureRecognizer");
}

// A two-finger recogniser that gives up when one finger rests 0.15 s.
class TwoFingerSwipe : public GestureRecognizer {
public:
    TwoFingerSwipe()
    {
        // Holds the began touch back from the content view while this recognizer is undecided.
        setDelaysTouchesBegan(true);
    }
    void touchesBegan(const TouchList& touches, Event& event) override
    {
        // The base class comes first, because numberOfTouches() is read right after it.
        GestureRecognizer::touchesBegan(touches, event);
        if (numberOfTouches() == 1)
            platform::RunLoop::main().performAfter(this, "failMe", 0.15, [this] {
                // The state may have moved on by the time the call fires, and only an undecided
                // recognizer may fail here.
                if (state() == GestureState::Possible)
                    setState(GestureState::Failed);
            });
        else
            platform::RunLoop::main().cancelPerforms(this, "failMe");
    }
    // The pending call captures this, so it must not outlive the recognizer.
    ~TwoFingerSwipe() override { platform::RunLoop::main().cancelPerforms(this); }
};

class TouchLog : public View {
public:
    using View::View;
    // Each touch with the test clock's time, so a test can measure how long delivery was held
    // back.
    std::vector<std::pair<TouchPhase, double>> phases;
    void touchesBegan(const TouchList&, Event&) override { phases.emplace_back(TouchPhase::Began, platform::Clock::monotonic()); }
    void touchesMoved(const TouchList&, Event&) override { phases.emplace_back(TouchPhase::Moved, platform::Clock::monotonic()); }
    void touchesEnded(const TouchList&, Event&) override { phases.emplace_back(TouchPhase::Ended, platform::Clock::monotonic()); }
    void touchesCancelled(const TouchList&, Event&) override { phases.emplace_back(TouchPhase::Cancelled, platform::Clock::monotonic()); }
};

TEST_F(ScrollViewTest, ThePanWaitsForATwoFingerSwipeToFail)
{
    scroll->setContentSize(Size(768, 5000));
    // Turns off the scroll view's own delay, so that the wait measured below comes from the swipe
    // alone.
    scroll->setDelaysContentTouches(false);
    auto content = makeRef<TouchLog>(Rect(0, 0, 768, 5000));
    scroll->addSubview(content);
    auto swipe = std::make_shared<TwoFingerSwipe>();
    scroll->addGestureRecognizer(swipe);
    // The pan may not begin before the swipe has failed, which one resting or moving finger brings
    // about after 0.15 s.
    scroll->panGestureRecognizer()->requireGestureRecognizerToFail(swipe.get());

    const double start = platform::Clock::monotonic();
    // The drag lasts 0.5 s, so about 0.35 s of movement remain for the pan once the swipe has
    // failed.
    driver->drag(Point(400, 800), Point(400, 500), 0.5, 30);
    EXPECT_EQ(swipe->state(), GestureState::Possible); // reset after the touches ended
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.front(), "willBeginDragging");
    // The content saw the touch only after the swipe failed, then lost it to the pan.
    ASSERT_GE(content->phases.size(), 2u);
    EXPECT_EQ(content->phases.front().first, TouchPhase::Began);
    // The small allowance covers rounding in the sums of clock steps.
    EXPECT_GE(content->phases.front().second - start, 0.15 - 1e-9);
    EXPECT_EQ(content->phases.back().first, TouchPhase::Cancelled);
}

} // namespace
