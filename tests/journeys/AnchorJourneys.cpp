#include "tests/journeys/Journey.h"
#include "tests/journeys/FixtureColours.h"

#include <optional>
#include <ostream>
#include <string>

namespace {

using journey::Journey;
using namespace journey::colours;

// A page opens where a user expects it: at the anchor its address names,
// else at its top. Blocks 200 page pixels high mark both places.
class PageOpening : public Journey {
protected:
    bool startsItself() const override { return false; }

    // The block stands whole at the top of the page, under the bars, at the
    // page's zoom, and stays there once the page has settled (a first page's
    // fit comes half a second after it is shown).
    void expectTheBlockAtTheTop(QRgb block, double zoom)
    {
        const auto atTop = [&] {
            const QRect box = picture().boxOf(block, 8, pageArea());
            return !box.isEmpty() && std::abs(box.top() - pageArea().top()) <= 2
                && std::abs(box.height() - 200 * zoom) <= 3;
        };
        const auto shown = [&] {
            const QRect box = picture().boxOf(block, 8, pageArea());
            return "the block shows at y " + std::to_string(box.top()) + ", " + std::to_string(box.height()) + " high";
        };
        EXPECT_TRUE(waitFor(atTop)) << shown();
        pass(1.0);
        EXPECT_TRUE(waitFor(atTop)) << "after the fit " << shown();
    }
};

// anchor-links.html: three links at its top, each to a block far down a
// page: blue to anchored.html#far (a desktop page, fitted to the screen),
// orange to anchored-narrow.html#far (a page made for small screens, at
// zoom 1), green to #here on its own page.
struct AnchorCase {
    const char* name;
    QRgb link;
    QRgb block;
    const char* target;
    double zoom; // the page's as shown: 768 of a desktop page's 900, or 1
};

void PrintTo(const AnchorCase& c, std::ostream* out) { *out << c.name; }

const AnchorCase kOtherPages[] = {
    { "Fitted", kBlue, kPurple, "/journeys/anchored.html", 768.0 / 900.0 },
    { "ZoomOne", kOrange, kPurple, "/journeys/anchored-narrow.html", 1.0 },
};
const AnchorCase kInPage = { "InPage", kGreen, kTeal, nullptr, 768.0 / 900.0 };

class AnchorJourney : public PageOpening, public ::testing::WithParamInterface<AnchorCase> {
protected:
    void expectTheBlockAtTheTop() { PageOpening::expectTheBlockAtTheTop(GetParam().block, GetParam().zoom); }

void tapTheLink()
    {
        openAddress(url("/journeys/anchor-links.html"));
        const std::optional<QRect> link = waitForColour(GetParam().link, 400);
        ASSERT_TRUE(link);
        tap(*link);
        if (GetParam().target) {
            ASSERT_TRUE(waitForRequest(QString::fromLatin1(GetParam().target)));
        }
    }
};

// The link's page opens at its anchor, whatever its zoom.
TEST_P(AnchorJourney, ALinkToAnAnchorShowsTheAnchor)
{
    start();
    tapTheLink();
    expectTheBlockAtTheTop();
}

// The engine follows the link itself with the user's scripts off; the
// anchor is shown all the same.
TEST_P(AnchorJourney, WithScriptsOffALinkToAnAnchorShowsTheAnchor)
{
    presetScriptsOff();
    start();
    tapTheLink();
    expectTheBlockAtTheTop();
}

// A typed address with an anchor opens at it.
TEST_P(AnchorJourney, ATypedAddressWithAnAnchorShowsTheAnchor)
{
    start();
    openAddress(url(GetParam().target ? QString::fromLatin1(GetParam().target) + QStringLiteral("#far")
                                      : QStringLiteral("/journeys/anchor-links.html#here")));
    expectTheBlockAtTheTop();
}

// The page restored at the next start, its address holding the anchor,
// opens at the anchor again. (A move inside the page is no load: the
// restored address is the one loaded.)
class AnchorRestart : public AnchorJourney {
};

TEST_P(AnchorRestart, TheRestoredPageShowsTheAnchor)
{
    if (!inQuittingChild()) {
        expectTheChildQuits(1);
        expectTheChildQuits(2);
        return;
    }
    start();
    if (childRun() == 1)
        tapTheLink();
    expectTheBlockAtTheTop();
    quit();
}

// scrolled-links.html: a grey band at its top and, from 1200 page pixels
// down, long links: a blue one to top-block.html (a desktop page, fitted)
// and an orange one to top-block-narrow.html (at zoom 1), each with a purple
// block at its top; scrolled-links-narrow.html the same, made for small
// screens, and on both a teal mark from 1300 to 1900 page pixels down
// beside the links. (A drag on a fitted page to a fitted one is a browsing
// journey.)
struct NewPageCase {
    const char* name;
    const char* from;
    bool dragged; // scrolled down by the finger, else opened at the links' anchor
    QRgb link;
    const char* target;
    double zoom; // the target's as shown
};

void PrintTo(const NewPageCase& c, std::ostream* out) { *out << c.name; }

const NewPageCase kNewPages[] = {
    { "FittedToFitted", "/journeys/scrolled-links.html", false, kBlue, "/journeys/top-block.html", 768.0 / 900.0 },
    { "FittedToZoomOne", "/journeys/scrolled-links.html", false, kOrange, "/journeys/top-block-narrow.html", 1.0 },
    { "ZoomOneToFitted", "/journeys/scrolled-links-narrow.html", false, kBlue, "/journeys/top-block.html", 768.0 / 900.0 },
    { "ZoomOneToZoomOne", "/journeys/scrolled-links-narrow.html", false, kOrange, "/journeys/top-block-narrow.html", 1.0 },
    { "DraggedToZoomOne", "/journeys/scrolled-links-narrow.html", true, kOrange, "/journeys/top-block-narrow.html", 1.0 },
};

class NewPageJourney : public PageOpening, public ::testing::WithParamInterface<NewPageCase> {
protected:
    // Where the page area shows a link; none while it shows too little of one.
    std::optional<QRect> shownLink()
    {
        const QRect box = picture().boxOf(GetParam().link, 8, pageArea());
        if (box.height() < 100)
            return std::nullopt;
        return box;
    }

    // The user is far down the first page, with its links in view.
    void scrollDownTheFirstPage(bool overAShownPage = false)
    {
        const QString from = QString::fromLatin1(GetParam().from);
        if (GetParam().dragged) {
            if (overAShownPage)
                replaceAddress(url(from));
            else
                openAddress(url(from));
            ASSERT_TRUE(waitForColour(kGrey, 400));
            pass(1.0);
            // As a user does: drags until the links come into view.
            for (int drags = 0; drags < 6 && !shownLink(); ++drags) {
                drag(ui::Point(384, 900), ui::Point(384, 200), 1.0);
                ASSERT_TRUE(atRest());
            }
            // A tap while the fling's tail still runs only stops it.
            pass(3.0);
        } else {
            openAddress(url(from + QStringLiteral("#links")));
            ASSERT_TRUE(waitForColour(GetParam().link, 400));
            pass(1.0);
        }
        ASSERT_TRUE(waitFor([&] { return shownLink().has_value(); })) << "the links are in view";
        ASSERT_TRUE(picture().boxOf(kGrey, 8, pageArea()).isEmpty()) << "the page's top is out of view";
    }

    void expectTheTopOfTheTarget() { expectTheBlockAtTheTop(kPurple, GetParam().zoom); }
};

// A link without an anchor, tapped far down a page, opens its page at the top.
TEST_P(NewPageJourney, ALinkTappedFarDownAPageOpensItsPageAtTheTop)
{
    start();
    scrollDownTheFirstPage();
    const std::optional<QRect> link = shownLink();
    ASSERT_TRUE(link);
    tap(*link);
    ASSERT_TRUE(waitForRequest(QString::fromLatin1(GetParam().target)));
    expectTheTopOfTheTarget();
}

// An address without an anchor, typed over a page scrolled far down, opens at its top.
TEST_P(NewPageJourney, AnAddressTypedOverAScrolledPageOpensAtTheTop)
{
    start();
    scrollDownTheFirstPage();
    replaceAddress(url(QString::fromLatin1(GetParam().target)));
    ASSERT_TRUE(waitForRequest(QString::fromLatin1(GetParam().target)));
    expectTheTopOfTheTarget();
}

// The toolbar's back and forward buttons.
const ui::Point kBack(26, 78);
const ui::Point kForward(78, 78);

// A page dragged far down and left comes back by back or forward where the
// user left it: its link and its mark at the same places in the window.
class BackForwardJourney : public NewPageJourney {
protected:
    struct Shown {
        QRect link;
        QRect mark;
    };

    Shown shown() { return { picture().boxOf(GetParam().link, 8, pageArea()), picture().boxOf(kTeal, 8, pageArea()) }; }

    static bool near(const QRect& a, const QRect& b)
    {
        return std::abs(a.top() - b.top()) <= 3 && std::abs(a.bottom() - b.bottom()) <= 3;
    }

    static std::string rows(const QRect& box) { return std::to_string(box.top()) + " to " + std::to_string(box.bottom()); }

    void expectWhereItWasLeft(const Shown& left)
    {
        const auto same = [&] {
            const Shown now = shown();
            return near(now.link, left.link) && near(now.mark, left.mark);
        };
        const auto describe = [&] {
            const Shown now = shown();
            return "the link shows at y " + rows(now.link) + ", the mark at " + rows(now.mark) + "; left at " + rows(left.link) + " and "
                + rows(left.mark);
        };
        EXPECT_TRUE(waitFor(same)) << describe();
        pass(1.0);
        EXPECT_TRUE(waitFor(same)) << "after the fit " << describe();
        EXPECT_TRUE(picture().boxOf(kGrey, 8, pageArea()).isEmpty()) << "the page's top is out of view";
    }
};

const NewPageCase kLeftPages[] = {
    { "Fitted", "/journeys/scrolled-links.html", true, kBlue, "/journeys/top-block.html", 768.0 / 900.0 },
    { "ZoomOne", "/journeys/scrolled-links-narrow.html", true, kOrange, "/journeys/top-block-narrow.html", 1.0 },
};

TEST_P(BackForwardJourney, BackShowsThePageWhereItWasLeft)
{
    start();
    scrollDownTheFirstPage();
    const Shown left = shown();
    ASSERT_FALSE(left.mark.isEmpty()) << "the mark is in view";
    tap(left.link);
    ASSERT_TRUE(waitForRequest(QString::fromLatin1(GetParam().target)));
    expectTheTopOfTheTarget();
    tap(kBack);
    expectWhereItWasLeft(left);
}

TEST_P(BackForwardJourney, ForwardShowsThePageWhereItWasLeft)
{
    start();
    openAddress(url(QString::fromLatin1(GetParam().target)));
    expectTheTopOfTheTarget();
    scrollDownTheFirstPage(true);
    const Shown left = shown();
    ASSERT_FALSE(left.mark.isEmpty()) << "the mark is in view";
    tap(kBack);
    expectTheTopOfTheTarget();
    tap(kForward);
    expectWhereItWasLeft(left);
}

template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Pages, AnchorJourney, ::testing::Values(kOtherPages[0], kOtherPages[1], kInPage), caseName<AnchorCase>);
INSTANTIATE_TEST_SUITE_P(Pages, AnchorRestart, ::testing::ValuesIn(kOtherPages), caseName<AnchorCase>);
INSTANTIATE_TEST_SUITE_P(Pages, NewPageJourney, ::testing::ValuesIn(kNewPages), caseName<NewPageCase>);
INSTANTIATE_TEST_SUITE_P(Pages, BackForwardJourney, ::testing::ValuesIn(kLeftPages), caseName<NewPageCase>);

} // namespace
