#include "tests/journeys/Journey.h"
#include "tests/journeys/FixtureColours.h"

namespace {

using journey::Journey;
using namespace journey::colours;

int requestsOf(const std::vector<testsupport::PeerRequest>& requests, const QString& path)
{
    int n = 0;
    for (const testsupport::PeerRequest& r : requests)
        n += r.path == path;
    return n;
}

using ReadAheadJourney = Journey;

// The next page was read while the user looked at the first: tapping its
// link shows it without asking the site again.
TEST_F(ReadAheadJourney, AFollowedNextPageLinkShowsThePageReadAhead)
{
    openAddress(url("/journeys/read1.html"));
    ASSERT_TRUE(waitForColour(kTeal, 4000));
    ASSERT_TRUE(waitForRequest("/journeys/read2.html")) << "the next page is read ahead";
    // Drawn green once the hidden page has it.
    std::optional<QRect> link = waitForColour(qRgb(0, 0xb7, 0x04), 64);
    ASSERT_TRUE(link) << "the next-page link turns green";
    tap(*link);
    EXPECT_TRUE(waitFor([&] { return pageShows(kPurple); }));
    EXPECT_EQ(requestsOf(requests(), QStringLiteral("/journeys/read2.html")), 1);
}

} // namespace
