#include "features/preread/LinkTextScan.h"
#include "tests/engine/network/PageRun.h"

#include <QWebElement>
#include <gtest/gtest.h>

namespace {

// Each short text names its own nearest link: the scan hands back the link
// found by its place among the document's links, so a wrong place names a
// neighbour. Links without short texts, texts nested below the link and
// texts too long or outside any link are all in the page; a link put inside
// another (the parser never nests them, a script can) has its text between
// the outer link's texts, once.
TEST(LinkTextScan, EachShortTextNamesItsNearestLink)
{
    transtest::onEngineThread([] {
        enginetest::PageRun run;
        ASSERT_TRUE(run.setHtml("<p><a id=a0 href='/0'>a long link text</a> <a id=a1 href='/1'>next</a>"
                                "<a id=a2 href='/2'><span><b>two</b></span></a> plain"
                                "<a id=a3>three words here long</a><a id=a4 href='/4'>four</a>"
                                "<a id=a5 href='/5'>&gt;</a></p>",
            QUrl("http://scan.test/")));
        QWebFrame* frame = run.page->mainFrame();
        frame->findFirstElement(QStringLiteral("#a2")).appendInside(QStringLiteral("<a id=a6 href='/6'>six</a>after"));
        ASSERT_FALSE(frame->findFirstElement(QStringLiteral("#a2 > #a6")).isNull());
        struct Hit {
            const char* text;
            const char* link;
            const char* href;
        };
        const Hit expected[] = { { "next", "a1", "/1" }, { "two", "a2", "/2" }, { "six", "a6", "/6" }, { "after", "a2", "/2" },
            { "four", "a4", "/4" }, { ">", "a5", "/5" } };
        const std::vector<LinkText> hits = scanLinkTexts(*frame);
        ASSERT_EQ(hits.size(), std::size(expected));
        for (size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].text, QString::fromUtf8(expected[i].text)) << i;
            EXPECT_EQ(hits[i].link.attribute(QStringLiteral("id")), QLatin1String(expected[i].link)) << i;
            EXPECT_EQ(hits[i].href, QLatin1String(expected[i].href)) << i;
        }
    });
}

// A text's node count is its place in a walk over every node: html, head,
// body, p, a0, its text, the blank, a1, then "next" is the ninth.
TEST(LinkTextScan, AChosenTextCountsTheNodesUpToIt)
{
    transtest::onEngineThread([] {
        enginetest::PageRun run;
        ASSERT_TRUE(run.setHtml("<p><a id=a0 href='/0'>a long link text</a> <a id=a1 href='/1'>next</a><a href='/2'><b>two</b></a></p>",
            QUrl("http://scan.test/")));
        QWebFrame* frame = run.page->mainFrame();
        const std::vector<LinkText> hits = scanLinkTexts(*frame);
        ASSERT_EQ(hits.size(), 2u);
        EXPECT_EQ(linkTextNodeCount(*frame, hits[0].place), 9);
        EXPECT_EQ(linkTextNodeCount(*frame, hits[1].place), 12);
        EXPECT_EQ(linkTextNodeCount(*frame, 2), -1);
    });
}

} // namespace
