/*
 * Checks how value controls answer touches as opposed to calls from code. The fixture puts one
 * control at a time in a window, and an input driver sends taps and drags to it at points
 * converted from the control's own coordinates. Value-changed events add to one shared counter, so
 * a test can tell a change made by the finger from a silent one.
 */
#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/ActivityIndicatorView.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/PageControl.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/Switch.h"

#include <gtest/gtest.h>

namespace {

using namespace ui;

class ValueControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test clock goes in before any window or control exists. It is switched through a
        // static call, so it would outlast this fixture if TearDown did not restore the real one.
        platform::Clock::useTestClock();
        GestureDispatcher::install();
        window = makeRef<Window>(Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        driver = std::make_unique<InputDriver>(*window);
    }
    void TearDown() override { platform::Clock::useRealClock(); }

    // Adds the control and counts its value-changed events.
    void add(Control& control)
    {
        // The counter belongs to the fixture, not to the control: a test that adds several
        // controls in turn has to reset it between them.
        window->addSubview(RefPtr<View>(&control));
        control.addAction(ControlEventValueChanged, [this](Control&, Event*) { ++changes; });
    }
    Point at(View& v, Point local) { return v.convertPointToView(local, nullptr); }

    RefPtr<Window> window;
    std::unique_ptr<InputDriver> driver;
    int changes = 0;
};

TEST_F(ValueControlsTest, SwitchFlipsOnTapButNotInCode)
{
    auto toggle = makeRef<Switch>(Rect(100, 100, 200, 26));
    add(*toggle);
    // The 200 by 26 asked for above is not kept: the switch takes its own fixed size.
    EXPECT_EQ(toggle->frame().size(), Switch::DefaultSize);
    toggle->setOn(true);
    EXPECT_EQ(changes, 0);
    driver->tap(at(*toggle, Point(10, 10)));
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(changes, 1);
}

TEST_F(ValueControlsTest, SliderFollowsTheFingerContinuouslyOrOnLift)
{
    for (bool continuous : { true, false }) {
        // Each pass uses a fresh slider but the same counter, so the count restarts here.
        changes = 0;
        auto slider = makeRef<Slider>(Rect(100, 200, 223, 26));
        slider->setMinimumValue(10);
        slider->setMaximumValue(20);
        slider->setContinuous(continuous);
        add(*slider);
        // Thumb centre runs from 11.5 to 211.5: the middle is value 15.
        driver->drag(at(*slider, Point(11.5, 13)), at(*slider, Point(111.5, 13)), 0.3, 10);
        EXPECT_NEAR(slider->value(), 15, 0.01) << continuous;
        if (continuous)
            EXPECT_GT(changes, 1);
        else
            EXPECT_EQ(changes, 1);
        slider->setValue(99);
        EXPECT_EQ(slider->value(), 20); // clamped
        slider->removeFromSuperview();
    }
}

TEST_F(ValueControlsTest, SegmentsSelectByTapAndSkipDisabledOnes)
{
    auto segments = makeRef<SegmentedControl>(QStringList { "DownloadManager", "FileManager", "Other" });
    segments->setFrame(Rect(400, 5, 300, 35));
    segments->setSelectedSegmentIndex(0);
    add(*segments);
    segments->setEnabled(false, 2);
    // Three segments share 300 points, so x = 150 falls in the middle one and x = 250 in the last.
    driver->tap(at(*segments, Point(150, 17)));
    driver->tap(at(*segments, Point(150, 17))); // already selected
    driver->tap(at(*segments, Point(250, 17))); // disabled
    EXPECT_EQ(segments->selectedSegmentIndex(), 1);
    EXPECT_EQ(changes, 1);
    segments->removeSegmentAtIndex(0);
    // The selection follows its segment: removing index 0 moves "FileManager" from 1 to 0.
    EXPECT_EQ(segments->selectedSegmentIndex(), 0);
    EXPECT_EQ(segments->titleForSegmentAtIndex(0), "FileManager");
}

TEST_F(ValueControlsTest, PageControlStepsTowardsTheTappedSide)
{
    auto pages = makeRef<PageControl>(Rect(0, 500, 768, 13));
    pages->setNumberOfPages(3);
    pages->setCurrentPage(2);
    add(*pages);
    driver->tap(at(*pages, Point(700, 6))); // right of the last page
    EXPECT_EQ(changes, 0);
    // x = 100 lies left of the centre at 384, so the page goes back by one, from 2 to 1, not to
    // the page nearest the finger.
    driver->tap(at(*pages, Point(100, 6)));
    EXPECT_EQ(pages->currentPage(), 1);
    EXPECT_EQ(changes, 1);
    pages->setHidesForSinglePage(true);
    pages->setNumberOfPages(1);
    EXPECT_TRUE(pages->isHidden());
    // Shrinking to one page pulls the current page from 1 back into range.
    EXPECT_EQ(pages->currentPage(), 0);
}

TEST_F(ValueControlsTest, ActivityIndicatorTurnsOnTheClockWhileAnimating)
{
    auto spinner = makeRef<ActivityIndicatorView>(ActivityIndicatorViewStyle::Gray);
    window->addSubview(spinner);
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_FALSE(spinner->isHidden());
    driver->wait(0.26);
    EXPECT_EQ(spinner->phase(), 3);
    spinner->stopAnimating();
    // A further second must leave the phase at 3, which shows that stopping ends the turning as
    // well as hiding the view.
    driver->wait(1);
    EXPECT_EQ(spinner->phase(), 3);
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_FALSE(spinner->isAnimating());
}

} // namespace
