/*
 * Checks the reading of viewport meta content in two steps: first the parser alone, with a table
 * of strings, then the search for the tag in a loaded document. The first test needs no engine
 * page; the second builds one on the engine thread.
 */
#include "engine/page/ViewportMeta.h"
#include "tests/engine/network/PageRun.h"

#include <gtest/gtest.h>

namespace {

TEST(ViewportMetaParse, Table)
{
    struct Case {
        const char* content;
        float initial, minimum, maximum;
        bool scalable;
        int width;
    };
    // Zero stands for a scale or width that is absent or unusable, and -1 for device-width. Bounds
    // are held between 0.1 and 10, so 20 becomes 10 and 0.01 becomes 0.1, yet a negative -1 is
    // dropped to 0 instead of being raised to 0.1. A number may have a tail, as 1.5px gives 1.5,
    // and "yes" counts as 1.
    const Case cases[] = {
        { "width=device-width, initial-scale=1.0, maximum-scale=3.0, minimum-scale=0.5", 1.0f, 0.5f, 3.0f, true, -1 },
        { "initial-scale=2; user-scalable=no", 2.0f, 0, 0, false, 0 },
        { " INITIAL-SCALE = 0.75 , Maximum-Scale=5 ", 0.75f, 0, 5.0f, true, 0 },
        { "initial-scale=1.5px", 1.5f, 0, 0, true, 0 },
        { "maximum-scale=20, minimum-scale=0.01", 0, 0.1f, 10.0f, true, 0 },
        { "initial-scale=abc, maximum-scale=-1", 0, 0, 0, true, 0 },
        { "initial-scale=yes", 1.0f, 0, 0, true, 0 },
        { "width=320 initial-scale=1", 1.0f, 0, 0, true, 320 },
        { "user-scalable=0", 0, 0, 0, false, 0 },
        { "user-scalable=yes", 0, 0, 0, true, 0 },
        { "=,==;initial-scale", 0, 0, 0, true, 0 },
        { "", 0, 0, 0, true, 0 },
    };
    for (const Case& c : cases) {
        const ViewportMeta meta = ViewportMeta::parse(QString::fromLatin1(c.content));
        EXPECT_FLOAT_EQ(meta.initialScale, c.initial) << c.content;
        EXPECT_FLOAT_EQ(meta.minimumScale, c.minimum) << c.content;
        EXPECT_FLOAT_EQ(meta.maximumScale, c.maximum) << c.content;
        EXPECT_EQ(meta.userScalable, c.scalable) << c.content;
        EXPECT_EQ(meta.width, c.width) << c.content;
    }
    // A page that may not be scaled keeps both bounds at its initial scale.
    const ViewportMeta fixed = ViewportMeta::parse("initial-scale=1.25, minimum-scale=0.5, user-scalable=no");
    EXPECT_FLOAT_EQ(fixed.effectiveMinimum(), 1.25f);
    EXPECT_FLOAT_EQ(fixed.effectiveMaximum(), 1.25f);
}

TEST(ViewportMetaParse, ReadsTheDocumentsOwnMeta)
{
    transtest::onEngineThread([] {
        enginetest::PageRun run;
        // The first meta must be passed over, and the capital in "Viewport" shows that the name is
        // matched without regard to case.
        ASSERT_TRUE(run.setHtml("<head><meta name=description content='x'>"
                                "<meta name='Viewport' content='initial-scale=0.5, maximum-scale=2'></head>",
            QUrl("http://test.invalid/")));
        const ViewportMeta meta = ViewportMeta::fromFrame(run.page->mainFrame());
        EXPECT_TRUE(meta.present);
        EXPECT_FLOAT_EQ(meta.initialScale, 0.5f);
        EXPECT_FLOAT_EQ(meta.maximumScale, 2.0f);
        ASSERT_TRUE(run.setHtml("<p>none</p>", QUrl("http://test.invalid/")));
        // present is needed to tell a page without the tag from one whose tag gives no values,
        // since empty content parses to zeros as well.
        EXPECT_FALSE(ViewportMeta::fromFrame(run.page->mainFrame()).present);
    });
}

} // namespace
