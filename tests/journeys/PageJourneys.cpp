#include "tests/journeys/Journey.h"
#include "tests/journeys/FixtureColours.h"

#include <QDir>
#include <cmath>

namespace {

using journey::Journey;
using namespace journey::colours;


using PageJourney = Journey;

// The engine focuses a tapped button and takes the focus away shortly after.
TEST_F(PageJourney, ATappedButtonLosesTheFocusAfterTheDelay)
{
    openAddress(url("/journeys/focus.html"));
    const std::optional<QRect> button = waitForColour(kBlue, 2000);
    ASSERT_TRUE(button);
    tap(*button);
    EXPECT_TRUE(waitForColour(kPurple, 2000));
}

// A page that asks before it is left is left without a question.
TEST_F(PageJourney, APageWhoseBeforeunloadAsksIsLeftWithoutAQuestion)
{
    openAddress(url("/journeys/leave.html"));
    const std::optional<QRect> link = waitForColour(kBlue, 2000);
    ASSERT_TRUE(link);
    tap(*link);
    EXPECT_TRUE(waitForRequest("/journeys/target.html"));
    EXPECT_TRUE(waitFor([&] {
        return pageShows(kPurple) || visibleTexts().contains(QStringLiteral("Do you want to leave?"));
    }));
    EXPECT_FALSE(visibleTexts().contains(QStringLiteral("Do you want to leave?")));
    EXPECT_TRUE(pageShows(kPurple));
}

// A field that the page moves while it is edited takes the overlay along.
TEST_F(PageJourney, AnEditedFieldThatMovesTakesItsOverlayAlong)
{
    openAddress(url("/journeys/moving-field.html"));
    const std::optional<QRect> field = waitForColour(kOrange, 2000);
    ASSERT_TRUE(field);
    tap(*field);
    const auto coveredAt = [&](const QRect& box) {
        const journey::Picture p = picture();
        return p.fractionNear(box, kOrange, 8) < 0.05 && p.fractionNear(box.adjusted(2, 2, -2, -2), kOverlay, 8) > 0.9;
    };
    ASSERT_TRUE(waitFor([&] { return coveredAt(*field); }));
    // Half a second later the page moves the field 200 page pixels down (and
    // marks that it did): the overlay follows it there.
    ASSERT_TRUE(waitForColour(kGreen, 2000));
    const double fitted = 768.0 / 900.0;
    const QRect moved = field->translated(0, int(std::lround(200 * fitted)));
    EXPECT_TRUE(waitFor([&] { return coveredAt(moved); }))
        << "orange left " << picture().fractionNear(moved, kOrange, 8);
    EXPECT_EQ(picture().fractionNear(field->adjusted(2, 2, -2, -2), kOverlay, 8), 0.0) << "the overlay stayed behind";
}

// An element that asks for the full screen gets it: the page gives way to
// black around it, and the element shows its full-screen style.
TEST_F(PageJourney, AnElementAskingForTheFullScreenGetsIt)
{
    openAddress(url("/journeys/full-screen.html"));
    const std::optional<QRect> box = waitForColour(kBlue, 2000);
    ASSERT_TRUE(box);
    tap(*box);
    EXPECT_TRUE(waitFor([&] {
        const journey::Picture p = picture();
        return p.fractionNear(box->adjusted(2, 2, -2, -2), kPurple, 8) > 0.9
            && p.fractionNear(QRect(0, 500, 650, 400), qRgb(0, 0, 0), 8) > 0.99;
    }));
}

class FileChooserJourney : public Journey {
protected:
    bool startsItself() const override { return false; }
    // Starts with one picture in the album, so the picker has something to
    // offer, and taps the page's second file field; answers its box.
    std::optional<QRect> openThePickerAtTheSecondField()
    {
        QDir().mkpath(dataPath("Pictures"));
        QImage album(8, 8, QImage::Format_RGB32);
        album.fill(Qt::green);
        EXPECT_TRUE(album.save(dataPath("Pictures/album.png")));
        start();
        openAddress(url("/journeys/files.html"));
        EXPECT_TRUE(waitForColour(kOrange, 2000));
        const std::optional<QRect> second = waitForColour(kBlue, 2000);
        if (second)
            tap(*second);
        return second;
    }
};

// The picker points at the field that was tapped, not at the page's first one.
TEST_F(FileChooserJourney, OpensAtTheTappedField)
{
    const std::optional<QRect> second = openThePickerAtTheSecondField();
    ASSERT_TRUE(second);
    const std::optional<QRect> offered = waitForText(QStringLiteral("album.png"));
    ASSERT_TRUE(offered);
    // Below the field, across from it.
    EXPECT_GT(offered->top(), second->bottom());
    EXPECT_LT(offered->top(), second->bottom() + 120);
    EXPECT_LT(offered->left(), second->right());
    // A touch beside the picker picks nothing: the page's wait for a file ends.
    tap(ui::Point(700, 1000));
    EXPECT_TRUE(waitFor([&] { return !textBox(QStringLiteral("album.png")); }));
}

// The page still waits for a file when the user quits: the browser ends all
// the same.
TEST_F(FileChooserJourney, TheBrowserQuitsWhileThePickerIsOpen)
{
    if (!inQuittingChild()) {
        expectTheChildQuits();
        return;
    }
    ASSERT_TRUE(openThePickerAtTheSecondField());
    ASSERT_TRUE(waitForText(QStringLiteral("album.png")));
    quit();
}

} // namespace
