#include "tests/journeys/Journey.h"
#include "tests/journeys/FixtureColours.h"

namespace {

using journey::Journey;
using namespace journey::colours;

// 0: the page as it opens, fitted to the screen; otherwise the zoom pinched to.
class DragJourney : public Journey, public ::testing::WithParamInterface<double> {
};

// The page grows after it has loaded (its script adds to it): the drag
// scrolls into what was added, at the finger's pace or faster (a fling
// only adds to it), and the page does not spring back.
TEST_P(DragJourney, APageThatGrewAfterLoadingScrollsWithTheFinger)
{
    openAddress(url("/journeys/grows.html"));
    const std::optional<QRect> button = waitForColour(kOrange, 400);
    ASSERT_TRUE(button);
    tap(*button);
    ASSERT_TRUE(waitForColour(kGreen, 400));
    if (GetParam() != 0) {
        const double fitted = 768.0 / 900.0;
        pinch(ui::Point(384, 300), 200, 200 * GetParam() / fitted);
    }
    ASSERT_TRUE(atRest());
    const QRect band = picture().boxOf(kGrey, 8, pageArea());
    ASSERT_FALSE(band.isEmpty()) << "the band below the button is in view";

    const double distance = 600;
    drag(ui::Point(384, 950), ui::Point(384, 950 - distance), 1.0);
    ASSERT_TRUE(atRest());
    const journey::Picture after = picture();
    const QRect moved = after.boxOf(kGrey, 8, pageArea());
    EXPECT_TRUE(moved.isEmpty() || moved.top() <= band.top() - distance + 2)
        << "the band went from " << band.top() << " to " << moved.top() << " at zoom " << GetParam();
    // The part the drag brought in is drawn tile by tile once the page rests.
    EXPECT_TRUE(waitFor([&] { return picture().fractionNear(QRect(0, 300, 768, 600), kBlue, 8) > 0.9; }))
        << "the added part is shown";
}

INSTANTIATE_TEST_SUITE_P(Zooms, DragJourney, ::testing::Values(0.0, 2.0), [](const ::testing::TestParamInfo<double>& info) {
    return info.param == 0 ? std::string("Fitted") : std::string("Two");
});

} // namespace
