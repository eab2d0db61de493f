/*
 * Checks the view tree from geometry to touches: frames and coordinate conversion, order and tags,
 * autoresizing, hit testing, composed pixels, and which view gets a synthetic touch. Each test
 * builds its views under one key window of 768×1024 made by the fixture, with the test clock on,
 * so that the time between taps is set by the test. Expected values are worked out by hand from
 * the rectangles in the test, so a changed rectangle means new numbers further down.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Event.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"

using namespace ui;

namespace {

// Records the touches it receives.
class TouchLog : public View {
public:
    using View::View;
    // The size of the list is logged so that two fingers arriving in one call read "began:2" and
    // not two entries. The location is converted to this view's own coordinates, and the tap count
    // is taken again at the end of the touch.
    void touchesBegan(const TouchList& t, Event&) override { log.push_back("began:" + std::to_string(t.size())); last = t.front()->locationInView(this); taps = t.front()->tapCount(); }
    void touchesMoved(const TouchList&, Event&) override { log.push_back("moved"); }
    void touchesEnded(const TouchList& t, Event&) override { log.push_back("ended"); taps = t.front()->tapCount(); }
    void touchesCancelled(const TouchList&, Event&) override { log.push_back("cancelled"); }
    std::vector<std::string> log;
    Point last;
    int taps = 0;
};

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useTestClock();
        Screen::mainScreen().reset();
        window = makeRef<Window>(Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
    }
    void TearDown() override
    {
        window = nullptr;
        Application::shared().reset();
        platform::Clock::useRealClock();
    }
    RefPtr<Window> window;
};

// Drops the alpha byte, so that an opaque red compares equal to 0xff0000.
QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xffffff; }

} // namespace

TEST_F(ViewTest, FrameBoundsAndCenterFollowEachOther)
{
    auto v = makeRef<View>(Rect(10, 20, 100, 50));
    EXPECT_EQ(v->center(), Point(60, 45));
    v->setCenter(Point(0, 0));
    EXPECT_EQ(v->frame(), Rect(-50, -25, 100, 50));
    // Resizing the bounds keeps the centre where it is, here (0, 0), so the frame grows or shrinks
    // on all sides. The scale after it works about the same point: the frame doubles to 20×20
    // while the bounds stay 10×10.
    v->setBounds(Rect(0, 0, 10, 10));
    EXPECT_EQ(v->frame(), Rect(-5, -5, 10, 10));
    v->setTransform(scaleTransform(2, 2));
    EXPECT_EQ(v->frame(), Rect(-10, -10, 20, 20));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 10, 10));
}

TEST_F(ViewTest, ConvertsPointsThroughTransformsAndBoundsOrigins)
{
    auto outer = makeRef<View>(Rect(100, 100, 200, 200));
    auto inner = makeRef<View>(Rect(50, 50, 100, 100));
    window->addSubview(outer);
    outer->addSubview(inner);
    // A null view stands for the window's coordinates: 100 from the outer view plus 50 from the
    // inner one.
    EXPECT_EQ(inner->convertPointToView(Point(0, 0), nullptr), Point(150, 150));
    // Moving the bounds' origin shifts the children the other way, so x becomes 100 + 50 - 10 =
    // 140.
    outer->setBounds(Rect(10, 0, 200, 200)); // scrolled by 10
    EXPECT_EQ(inner->convertPointToView(Point(0, 0), nullptr), Point(140, 150));
    outer->setBounds(Rect(0, 0, 200, 200));
    outer->setTransform(rotationTransform(M_PI)); // about the centre (200, 200)
    // A half turn about (200, 200) carries the inner view's origin from (150, 150), 50 before the
    // centre on each axis, to (250, 250), 50 after it.
    Point p = inner->convertPointToView(Point(0, 0), nullptr);
    EXPECT_NEAR(p.x(), 250, 1e-9);
    EXPECT_NEAR(p.y(), 250, 1e-9);
    Point back = inner->convertPointFromView(p, nullptr);
    EXPECT_NEAR(back.x(), 0, 1e-9);
    EXPECT_NEAR(back.y(), 0, 1e-9);
    // Between these two views the outer one's own rotation plays no part: the inner origin is at
    // 50 in it, turned or not.
    Point viaOuter = outer->convertPointFromView(Point(0, 0), inner.get());
    EXPECT_NEAR(viaOuter.x(), 50, 1e-9);
}

TEST_F(ViewTest, SubviewOrderTagsAndFront)
{
    auto a = makeRef<View>(Rect(0, 0, 10, 10));
    auto b = makeRef<View>(Rect(0, 0, 10, 10));
    auto c = makeRef<View>(Rect(0, 0, 10, 10));
    c->setTag(7);
    window->addSubview(a);
    window->addSubview(b);
    b->addSubview(c);
    EXPECT_EQ(window->viewWithTag(7), c.get());
    EXPECT_EQ(window->viewWithTag(99), nullptr);
    window->bringSubviewToFront(a.get());
    ASSERT_EQ(window->subviews().size(), 2u);
    EXPECT_EQ(window->subviews().back().get(), a.get());
    // The layers must keep the same order as the views, since both the subviews and the sublayers
    // have a back that means the front.
    EXPECT_EQ(window->layer()->sublayers().back().get(), a->layer());
    EXPECT_EQ(c->window(), window.get());
    b->removeFromSuperview();
    // A view's window follows from its ancestors, so taking b out also takes its child c out of
    // the window and out of the tag search.
    EXPECT_EQ(c->window(), nullptr);
    EXPECT_EQ(window->viewWithTag(7), nullptr);
    // A view cannot become its own ancestor's parent.
    c->addSubview(b);
    b->addSubview(c);
    EXPECT_EQ(c->superview(), b.get());
    EXPECT_EQ(b->superview(), nullptr);
}

TEST_F(ViewTest, AutoresizingSplitsTheChangeOverFlexibleParts)
{
    struct Case { unsigned mask; Rect expected; };
    // The parent grows by 100 each way, and the parts named in the mask take it up. A flexible
    // width alone gets it all, 80 + 100 = 180. Top and bottom margins, both 10, take 50 each, so y
    // goes from 10 to 60. With no flexible part the frame stays as it was.
    const Case cases[] = {
        { AutoresizingNone, Rect(10, 10, 80, 30) },
        { AutoresizingFlexibleWidth, Rect(10, 10, 180, 30) },
        { AutoresizingFlexibleLeftMargin, Rect(110, 10, 80, 30) },
        { AutoresizingFlexibleWidth | AutoresizingFlexibleHeight, Rect(10, 10, 180, 130) },
        { AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin, Rect(10, 60, 80, 30) },
    };
    for (const Case& c : cases) {
        auto parent = makeRef<View>(Rect(0, 0, 100, 50));
        auto child = makeRef<View>(Rect(10, 10, 80, 30));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame(Rect(0, 0, 200, 150));
        EXPECT_EQ(child->frame(), c.expected) << "mask " << c.mask;
    }
}

TEST_F(ViewTest, HitTestSkipsHiddenTransparentAndDisabledViews)
{
    auto back = makeRef<View>(Rect(0, 0, 300, 300));
    auto front = makeRef<View>(Rect(100, 100, 100, 100));
    window->addSubview(back);
    back->addSubview(front);
    EXPECT_EQ(window->hitTest(Point(150, 150), nullptr), front.get());
    EXPECT_EQ(window->hitTest(Point(50, 50), nullptr), back.get());
    front->setHidden(true);
    EXPECT_EQ(window->hitTest(Point(150, 150), nullptr), back.get());
    // Each obstacle is taken away before the next is set, so every check has a single cause.
    front->setHidden(false);
    front->setAlpha(0.0);
    EXPECT_EQ(window->hitTest(Point(150, 150), nullptr), back.get());
    front->setAlpha(1.0);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(window->hitTest(Point(150, 150), nullptr), back.get());
    // Outside the superview's bounds nothing is hit even when a child reaches there.
    auto spill = makeRef<View>(Rect(250, 250, 200, 200));
    back->addSubview(spill);
    // The point is within the child, which spans 250 to 450, but beyond the 300 of its parent, so
    // the search never gets down to the child and ends at the window.
    EXPECT_EQ(window->hitTest(Point(400, 400), nullptr), window.get());
}

TEST_F(ViewTest, ComposedWindowShowsColouredViewsInOrder)
{
    auto red = makeRef<View>(Rect(0, 0, 200, 200));
    red->setBackgroundColor(Color(255, 0, 0));
    auto blue = makeRef<View>(Rect(100, 100, 200, 200));
    blue->setBackgroundColor(Color(0, 0, 255));
    auto halfGreen = makeRef<View>(Rect(400, 400, 100, 100));
    halfGreen->setBackgroundColor(Color(0, 255, 0));
    halfGreen->setAlpha(0.5);
    auto clipped = makeRef<View>(Rect(600, 0, 50, 50));
    clipped->setClipsToBounds(true);
    auto spill = makeRef<View>(Rect(0, 0, 100, 100));
    spill->setBackgroundColor(Color(255, 255, 0));
    clipped->addSubview(spill);
    window->setBackgroundColor(Color(255, 255, 255));
    window->addSubview(red);
    window->addSubview(blue);
    window->addSubview(halfGreen);
    window->addSubview(clipped);

    QImage image = Compositor::compose(*window);
    ASSERT_EQ(image.size(), QSize(768, 1024));
    EXPECT_EQ(pixel(image, 50, 50), 0xff0000u);
    // Red and blue overlap here, and the view added later covers the earlier one.
    EXPECT_EQ(pixel(image, 150, 150), 0x0000ffu);
    EXPECT_EQ(pixel(image, 350, 350), 0xffffffu);
    QColor g = QColor(image.pixel(450, 450));
    // Half of green over white leaves the green channel at 255 and brings red down to about 128;
    // the margin of 2 allows for rounding in the blend.
    EXPECT_NEAR(g.green(), 255, 2);
    EXPECT_NEAR(g.red(), 128, 2);
    EXPECT_EQ(pixel(image, 625, 25), 0xffff00u);
    // The yellow child would reach this point, being 100 wide and high, but its parent clips it to
    // 50×50, so the window's white shows.
    EXPECT_EQ(pixel(image, 675, 75), 0xffffffu);

    Screen::mainScreen().setScale(2.0);
    QImage doubled = Compositor::compose(*window);
    EXPECT_EQ(doubled.size(), QSize(1536, 2048));
    // At scale 2 this pixel is the point (199, 199), inside the blue view. Without scaling it
    // would be white, as blue ends at 300 and green begins at 400.
    EXPECT_EQ(pixel(doubled, 398, 398), 0x0000ffu);
}

TEST_F(ViewTest, SyntheticTapReachesTheHitViewWithLocalLocation)
{
    auto a = makeRef<TouchLog>(Rect(0, 0, 100, 100));
    auto b = makeRef<TouchLog>(Rect(200, 200, 100, 100));
    window->addSubview(a);
    window->addSubview(b);
    InputDriver input(*window);
    input.tap(Point(250, 260));
    EXPECT_TRUE(a->log.empty());
    EXPECT_EQ(b->log, (std::vector<std::string> { "began:1", "ended" }));
    EXPECT_EQ(b->last, Point(50, 60));
    // Two points away and with no wait in between, this counts as the second tap of a pair. After
    // a second's pause the count starts again at 1.
    input.tap(Point(252, 262));
    EXPECT_EQ(b->taps, 2);
    input.wait(1.0);
    input.tap(Point(250, 260));
    EXPECT_EQ(b->taps, 1);
}

TEST_F(ViewTest, DragStaysWithTheViewItBeganIn)
{
    auto a = makeRef<TouchLog>(Rect(0, 0, 100, 100));
    auto b = makeRef<TouchLog>(Rect(200, 0, 100, 100));
    window->addSubview(a);
    window->addSubview(b);
    InputDriver input(*window);
    input.drag(Point(50, 50), Point(250, 50), 0.2, 4);
    // Four steps give four moves, and all of them go to the view where the finger came down,
    // although the drag ends over the other one.
    EXPECT_EQ(a->log, (std::vector<std::string> { "began:1", "moved", "moved", "moved", "moved", "ended" }));
    EXPECT_TRUE(b->log.empty());
}

TEST_F(ViewTest, UnhandledTouchesClimbTheResponderChain)
{
    auto parent = makeRef<TouchLog>(Rect(0, 0, 300, 300));
    auto child = makeRef<View>(Rect(0, 0, 100, 100));
    window->addSubview(parent);
    parent->addSubview(child);
    InputDriver input(*window);
    // Both fingers come down in the child, a plain view that does nothing with them, so the parent
    // receives them as one call with two touches.
    input.pinch(Point(50, 50), 20, 60, 0.1, 2);
    ASSERT_FALSE(parent->log.empty());
    EXPECT_EQ(parent->log.front(), "began:2");
    EXPECT_EQ(parent->log.back(), "ended");
}
