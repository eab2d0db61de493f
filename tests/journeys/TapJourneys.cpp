#include "tests/journeys/Journey.h"
#include "tests/journeys/FixtureColours.h"

namespace {

using journey::Journey;
using namespace journey::colours;

// The link is 14 page pixels square.
constexpr double kLinkSize = 14;

// 0: as the page opens, fitted to the screen; otherwise the zoom pinched to.
class TapJourney : public Journey, public ::testing::WithParamInterface<double> {
protected:
    // Opens the page and pinches about the link to the zoom; answers the
    // link's box as the window shows it then.
    QRect openAtZoom()
    {
        openAddress(url("/journeys/taps.html"));
        std::optional<QRect> link = waitForColour(kBlue, 64);
        EXPECT_TRUE(link);
        if (!link)
            return QRect();
        // A 900-pixel page on the 768-point screen.
        const double fitted = 768.0 / 900.0;
        EXPECT_NEAR(link->width(), kLinkSize * fitted, 1.5);
        const double zoom = GetParam() == 0 ? fitted : GetParam();
        if (GetParam() != 0)
            pinch(centreOf(*link), 200, 200 * zoom / fitted);
        // The re-tiled page shows the link at its new size.
        std::optional<QRect> zoomed;
        EXPECT_TRUE(waitFor([&] {
            zoomed = picture().boxOf(kBlue, 8);
            return !zoomed->isEmpty() && std::abs(zoomed->width() - kLinkSize * zoom) <= 1.5
                && std::abs(zoomed->height() - kLinkSize * zoom) <= 1.5;
        })) << "the link's box is " << zoomed->width() << "x" << zoomed->height() << " at zoom " << zoom;
        return *zoomed;
    }
};

TEST_P(TapJourney, ASmallLinkIsHit)
{
    const QRect link = openAtZoom();
    ASSERT_FALSE(link.isEmpty());
    tap(link);
    EXPECT_TRUE(waitForRequest("/journeys/target.html"));
    EXPECT_TRUE(waitFor([&] { return pageShows(kPurple); }));
}

TEST_P(TapJourney, AFormFieldIsHitAndItsOverlayCoversIt)
{
    ASSERT_FALSE(openAtZoom().isEmpty());
    const std::optional<QRect> field = waitForColour(kOrange, 64);
    ASSERT_TRUE(field);
    tap(*field);
    // The page saw its field take the focus.
    EXPECT_TRUE(waitForColour(kGreen, 100));
    // The overlay stands where the field is: none of the field's colour is left.
    const auto covered = [&] {
        const journey::Picture p = picture();
        return p.fractionNear(*field, kOrange, 8) < 0.05 && p.fractionNear(field->adjusted(2, 2, -2, -2), kOverlay, 8) > 0.9;
    };
    EXPECT_TRUE(waitFor(covered)) << "field " << field->x() << "," << field->y() << " " << field->width() << "x" << field->height();
    // The keyboard came up with the overlay. The field stands above it, so
    // once any scroll it asked for is over, the field is still where it was.
    pass(1.0);
    EXPECT_TRUE(waitFor(covered)) << "after the keyboard came up";
    EXPECT_TRUE(waitForColour(kGreen, 100)) << "the page's marker beside the field";
}

// A plain block with a click listener takes the focus when tapped, as the
// page's own :focus style shows.
class ClickFocusJourney : public Journey { };

TEST_F(ClickFocusJourney, ATappedBlockWithAClickListenerTakesTheFocus)
{
    openAddress(url("/journeys/clickfocus.html"));
    const std::optional<QRect> block = waitForColour(kBlue, 64);
    ASSERT_TRUE(block);
    tap(*block);
    EXPECT_TRUE(waitForColour(kGreen, 64));
}

INSTANTIATE_TEST_SUITE_P(Zooms, TapJourney, ::testing::Values(0.0, 1.0, 2.0), [](const ::testing::TestParamInfo<double>& info) {
    return info.param == 0 ? std::string("Fitted") : info.param == 1 ? std::string("One") : std::string("Two");
});

} // namespace
