#include "tests/journeys/Journey.h"
#include "tests/journeys/FixtureColours.h"

#include <ostream>
#include <string>

namespace {

using journey::Journey;
using namespace journey::colours;

// anchor-links.html: three links at its top, each to a block 200 page
// pixels high far down a page: blue to anchored.html#far (a desktop page,
// fitted to the screen), orange to anchored-narrow.html#far (a page made
// for small screens, at zoom 1), green to #here on its own page.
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

class AnchorJourney : public Journey, public ::testing::WithParamInterface<AnchorCase> {
protected:
    bool startsItself() const override { return false; }

    // The anchored block stands whole at the top of the page, under the
    // bars, at the page's zoom, and stays there once the page has settled
    // (a first page's fit comes half a second after it is shown).
    void expectTheBlockAtTheTop()
    {
        const QRgb block = GetParam().block;
        const auto atTop = [&] {
            const QRect box = picture().boxOf(block, 8, pageArea());
            return !box.isEmpty() && std::abs(box.top() - pageArea().top()) <= 2
                && std::abs(box.height() - 200 * GetParam().zoom) <= 3;
        };
        const auto shown = [&] {
            const QRect box = picture().boxOf(block, 8, pageArea());
            return "the block shows at y " + std::to_string(box.top()) + ", " + std::to_string(box.height()) + " high";
        };
        EXPECT_TRUE(waitFor(atTop)) << shown();
        pass(1.0);
        EXPECT_TRUE(waitFor(atTop)) << "after the fit " << shown();
    }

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

std::string caseName(const ::testing::TestParamInfo<AnchorCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Pages, AnchorJourney, ::testing::Values(kOtherPages[0], kOtherPages[1], kInPage), caseName);
INSTANTIATE_TEST_SUITE_P(Pages, AnchorRestart, ::testing::ValuesIn(kOtherPages), caseName);

} // namespace
