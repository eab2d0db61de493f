/*
 * Tests the width a page is laid out at. The first test feeds plain inputs to the width
 * calculation and needs no page. The second builds a real page on the engine thread, loads markup
 * into it, and checks both how documents are told apart and how a minimum layout width reaches the
 * geometry of the content.
 */
#include "engine/page/WebPageVq.h"
#include "engine/page/WholeContentsViewport.h"
#include "port/view/DesktopLayoutWidth.h"
#include "tests/engine/network/PageRun.h"

#include <QWebElement>
#include <gtest/gtest.h>

namespace {

TEST(DesktopLayoutWidth, MainFrameDesktopPagesLayOutWide)
{
    struct Case {
        const char* name;
        DesktopLayoutInputs in;
        int width;
    };
    auto with = [](auto change) {
        DesktopLayoutInputs in;
        in.width = 320;
        in.mainAddress = QStringLiteral("http://desktop.test/");
        change(in);
        return in;
    };
    // The cases start from a 320 wide main frame at an ordinary address and change at most one
    // input. The wide width grows with the zoom and is cut to an integer: 900 * 1.5 = 1350, and
    // 900 * 1.333 = 1199.7 becomes 1199. A width of 1200 is already above 900 and stays.
    const Case cases[] = {
        { "desktop", with([](auto&) {}), 900 },
        { "frameset", with([](auto& in) { in.frameset = true; }), 950 },
        { "zoom 1.5", with([](auto& in) { in.pageZoom = 1.5; }), 1350 },
        { "zoom 1.33 truncates", with([](auto& in) { in.pageZoom = 1.333; }), 1199 },
        { "mobile", with([](auto& in) { in.mobilePage = true; }), 320 },
        { "image", with([](auto& in) { in.imageDocument = true; }), 320 },
        { "own page", with([](auto& in) { in.mainAddress = QStringLiteral("ext:lp:lp_navi"); }), 320 },
        { "own page prefix has case", with([](auto& in) { in.mainAddress = QStringLiteral("EXT:LP:LP_NAVI"); }), 900 },
        { "subframe", with([](auto& in) { in.mainFrame = false; }), 320 },
        { "wide already", with([](auto& in) { in.width = 1200; }), 1200 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktopLayoutWidth(c.in), c.width) << c.name;
}

TEST(DesktopLayoutWidth, DocumentsAreToldApartAndTheMinimumLaysOut)
{
    transtest::onEngineThread([] {
        enginetest::PageRun run;
        WholeContentsViewport viewport(*run.page);
        viewport.setLayoutSize(QSize(320, 480));
        ASSERT_TRUE(run.setHtml("<frameset cols='*'><frame src='about:blank'></frameset>", QUrl("http://desktop.test/")));
        EXPECT_TRUE(isFramesetDocument(*run.page->mainFrame()));
        EXPECT_FALSE(isImageDocument(*run.page->mainFrame()));

        ASSERT_TRUE(run.setHtml("<p id=p>text</p>", QUrl("http://desktop.test/")));
        EXPECT_FALSE(isFramesetDocument(*run.page->mainFrame()));
        EXPECT_EQ(run.page->mainFrame()->findFirstElement("#p").geometry().width(), 320 - 16);
        // The minimum widens the content but not the layout size the viewport reports, which stays
        // 320. The default body margin of 8 on both sides takes 16, so the paragraph grows from
        // 304 to 884.
        viewport.setMinimumLayoutWidth(900);
        EXPECT_EQ(viewport.layoutSize().width(), 320);
        EXPECT_EQ(run.page->mainFrame()->findFirstElement("#p").geometry().width(), 900 - 16);
        EXPECT_GE(run.page->viewportSize().width(), 900);
    });
}

} // namespace
