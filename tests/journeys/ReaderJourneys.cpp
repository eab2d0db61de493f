#include "tests/journeys/Journey.h"
#include "tests/journeys/FixtureColours.h"

#include "platform/ui/controls/TextField.h"

namespace {

using journey::Journey;
using journey::Picture;
using namespace journey::colours;

// tests/fixtures/journeys/reader1.html .. reader4.html: a block of its own
// colour per page, each page's "下一页" leading to the next.
constexpr QRgb kPage1 = kTeal;
constexpr QRgb kPage2 = kPurple;
constexpr QRgb kPage3 = kOrange;
// The reader's line between two pages.
constexpr QRgb kDelimiter = qRgb(0xb0, 0xb0, 0xb0);
// The retry button of the reader's failed row.
constexpr QRgb kRetry = qRgb(0x40, 0xa0, 0x40);
// Down this column of the window the pages are told apart (right of their texts).
constexpr int kColumn = 700;

bool near(QRgb p, QRgb c)
{
    return std::abs(qRed(p) - qRed(c)) <= 8 && std::abs(qGreen(p) - qGreen(c)) <= 8 && std::abs(qBlue(p) - qBlue(c)) <= 8;
}

int requestsOf(const std::vector<testsupport::PeerRequest>& requests, const QString& path)
{
    int n = 0;
    for (const testsupport::PeerRequest& r : requests)
        n += r.path == path;
    return n;
}

// Where, down the column, the page of colour `above` ends and the one of
// `below` begins: the delimiter's rows between them (the white of its line
// box around it), none when the two do not meet on screen so.
struct Seam {
    int top = 0;
    int height = -1;
};

Seam seamOf(const Picture& p, const QRect& area, QRgb above, QRgb below)
{
    int lastAbove = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb c = p.at(kColumn, y);
        if (near(c, above)) {
            lastAbove = y;
        } else if (near(c, below)) {
            if (lastAbove < 0)
                return Seam();
            Seam seam { lastAbove + 1, 0 };
            for (int k = lastAbove + 1; k < y; ++k) {
                const QRgb between = p.at(kColumn, k);
                if (near(between, kDelimiter))
                    ++seam.height;
                else if (!near(between, qRgb(0xff, 0xff, 0xff)))
                    return Seam();
            }
            return seam;
        }
    }
    return Seam();
}


// The reader on, as the user's stored setting says.
class ReaderJourney : public Journey {
protected:
    bool startsItself() const override { return false; }

    void SetUp() override
    {
        Journey::SetUp();
        presetSetting(QStringLiteral("EnableSmartReader"), QStringLiteral("true"));
        start();
    }

    // A gentle swipe up, then the view at rest: until the picture holds still
    // over a few turns of the clock.
    void swipeUp()
    {
        drag(ui::Point(384, 800), ui::Point(384, 500), 1.0);
        QImage last;
        int still = 0;
        ASSERT_TRUE(waitFor([&] {
            const QImage now = picture().image;
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 10;
        }));
    }

    bool shows(const Picture& p, QRgb colour) { return !p.boxOf(colour, 8, pageArea()).isEmpty(); }

    QString shownAddress()
    {
        auto* field = dynamic_cast<ui::TextField*>(addressFieldView());
        return field ? field->text() : QString();
    }
};

// The reader starts by itself over an article: swiping up, the user reads
// from page 1 on into page 2, appended below page 1 (cut at its next-page
// link) with the reader's line between; the next pages are asked ahead, each
// once, and the address bar names the page being read.
TEST_F(ReaderJourney, AnArticleIsReadOnAcrossItsPagesBySwipingUp)
{
    const QString page2 = QStringLiteral("/journeys/reader2.html");
    const QString page3 = QStringLiteral("/journeys/reader3.html");
    openAddress(url(QStringLiteral("/journeys/reader1.html")));
    ASSERT_TRUE(waitFor([&] { return pageShows(kPage1); }));
    ASSERT_TRUE(waitForRequest(page2)) << "page 2 is asked before the user gets there";
    EXPECT_FALSE(shows(picture(), kPage2));

    Seam seam;
    for (int i = 0; i < 8 && seam.height < 0; ++i) {
        swipeUp();
        if (HasFatalFailure())
            return;
        const Picture now = picture();
        seam = seamOf(now, pageArea(), kPage1, kPage2);
        EXPECT_FALSE(shows(now, kRetry)) << "the next page shown as failed";
        // Still on page 1, or at the seam: never past it unseen.
        ASSERT_TRUE(seam.height >= 0 || !shows(now, kPage2)) << "page 2 shows, but not right below page 1";
    }
    ASSERT_GE(seam.height, 0) << "page 2 never came below page 1";
    // The delimiter picture, 64 × 2 stretched to the width: 24 rows high.
    EXPECT_NEAR(seam.height, 24, 2);
    EXPECT_FALSE(shows(picture(), kPage3));

    // Reading on into page 2: the address bar names it, page 3 is asked ahead.
    for (int i = 0; i < 8 && !pageShows(kPage2); ++i) {
        swipeUp();
        if (HasFatalFailure())
            return;
    }
    ASSERT_TRUE(pageShows(kPage2));
    EXPECT_TRUE(waitFor([&] { return shownAddress().endsWith(page2); })) << shownAddress().toStdString();
    ASSERT_TRUE(waitForRequest(page3)) << "page 3 is asked ahead while page 2 is read";
    // Where the view came to rest page 3's top may show: right below page 2.
    const Picture end = picture();
    EXPECT_TRUE(!shows(end, kPage3) || seamOf(end, pageArea(), kPage2, kPage3).height >= 0);
    EXPECT_EQ(requestsOf(requests(), page2), 1) << "the page read ahead is not asked again";
    EXPECT_EQ(requestsOf(requests(), page3), 1);
}

} // namespace
