/*
 * Checks how the text of an ad comment is split into a version and an ad id, and when that leads
 * to a frame address. An address needs a well-formed marker, a request builder, an index below the
 * frame limit and a non-empty answer from the builder. Builder and limit are shared by all callers
 * of AdMarkers, so the second test takes its local builder out again at the end.
 */
#include "hooks/elements/AdMarkers.h"

#include <gtest/gtest.h>

namespace {

struct PlainBuilder : AdMarkers::IRequestBuilder {
    QString buildAdRequestUrl(const QString& version, const QString& adId) const override
    {
        // The two-argument arg() fills both places in one step, so a "%2" inside the version would
        // not be replaced. The id "none" plays a builder that has no address to give.
        return adId == QLatin1String("none") ? QString() : QStringLiteral("http://ad.test/?v=%1&ad=%2").arg(version, adId);
    }
};

TEST(AdMarkers, MarkersAreReadByTheirKeys)
{
    struct Case {
        const char* text;
        bool marker;
        const char* version;
        const char* adId;
    };
    // The version ends at the first ";" after "v=", but the id runs on to the "]":
    // "VQAD[v=1.5;ad=a;b]" gives 1.5 and "a;b".
    const Case cases[] = {
        { "VQAD[v=2;ad=17]", true, "2", "17" },
        { "vqad[v=2;ad=17]", true, "2", "17" },
        { "VQAD[v=1.5;ad=a;b]", true, "1.5", "a;b" },
        { "VQAD[ad=9];v=3", true, "3", "9" },       // ";" before "v=": to the end
        { "VQAD]x[v=1;ad=4", true, "1", "4" },       // "]" before "ad=": to the end
        { "VQAD[v=2;ad=17", false, "", "" },         // no "]"
        { "VQAD[v=2,ad=17]", false, "", "" },        // no ";"
        { " VQAD[v=2;ad=17]", false, "", "" },       // must begin the text
        { "AD[v=2;ad=17]", false, "", "" },
    };
    for (const Case& c : cases) {
        const auto marker = AdMarkers::parse(QString::fromLatin1(c.text));
        ASSERT_EQ(marker.has_value(), c.marker) << c.text;
        if (marker) {
            EXPECT_EQ(marker->version, c.version) << c.text;
            EXPECT_EQ(marker->adId, c.adId) << c.text;
        }
    }
}

TEST(AdMarkers, FramesStopAtTheLimitAndWithoutABuilderOrAddress)
{
    PlainBuilder builder;
    AdMarkers::setRequestBuilder(nullptr);
    // The second argument of frameAddress counts from 0, so a limit of 2 lets 0 and 1 through and
    // stops 2.
    AdMarkers::setFrameLimit(2);
    EXPECT_EQ(AdMarkers::frameAddress("VQAD[v=2;ad=1]", 0), "");
    AdMarkers::setRequestBuilder(&builder);
    EXPECT_EQ(AdMarkers::frameAddress("VQAD[v=2;ad=1]", 0), "http://ad.test/?v=2&ad=1");
    EXPECT_EQ(AdMarkers::frameAddress("VQAD[v=2;ad=1]", 1), "http://ad.test/?v=2&ad=1");
    EXPECT_EQ(AdMarkers::frameAddress("VQAD[v=2;ad=1]", 2), "");
    EXPECT_EQ(AdMarkers::frameAddress("VQAD[v=2;ad=none]", 0), "");
    EXPECT_EQ(AdMarkers::frameAddress("VQAD[v=2;ad=1", 0), "");
    AdMarkers::setFrameLimit(0); // before the server sends one
    EXPECT_EQ(AdMarkers::frameAddress("VQAD[v=2;ad=1]", 0), "");
    AdMarkers::setRequestBuilder(nullptr);
}

} // namespace
