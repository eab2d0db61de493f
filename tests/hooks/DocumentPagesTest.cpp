/*
 * Loads recoded pages, feeds and Chinese XML from a peer started with extra document behaviours,
 * and checks both the resulting page and the requests it caused. Each test starts its own peer
 * with a fresh log, after which the engine hooks are installed on the engine thread. Page content
 * is read by script while the page is alive, and the log is read after the engine block has ended.
 */
#include "tests/hooks/HooksTestSupport.h"

#include <QWebElement>

// Recoded pages, feeds and Chinese XML as the engine loads them from the peer.
namespace {

using namespace hookstest;

class DocumentPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDataRoot(QString::fromStdString(m_root.path()));
        // A failure here ends SetUp, so the hooks are not installed and the test body is skipped.
        ASSERT_TRUE(m_peer.start(m_pages.path() + "/requests.jsonl", {}, { "--with", "document_behaviours" })) << m_peer.error();
        transtest::onEngineThread([] { installEngineHooks(); });
    }
    void TearDown() override { setDataRoot(QString()); }
    QUrl url(const std::string& path) const { return QUrl(QString::fromStdString(m_peer.url(path))); }
    // The requests the peer logged for a path, as JSON lines.
    std::vector<std::string> loggedFor(const std::string& path) const
    {
        std::vector<std::string> out;
        // The closing quote makes this a match of the whole path, query included: /feed/item/2
        // does not match /feed/item/20.
        for (const std::string& line : m_peer.requests())
            if (line.find("\"path\": \"" + path + "\"") != std::string::npos)
                out.push_back(line);
        return out;
    }

    testsupport::TempDir m_root;
    testsupport::TempDir m_pages;
    // Declared last, so it is destroyed first, before the directory that holds its log is removed.
    testsupport::HttpPeer m_peer;
};

TEST_F(DocumentPages, RecodedPagesWholeAndOneBytePerPiece)
{
    // With bytes=1 a tag or a two-byte character can be split between pieces, and the result must
    // be the same as for the whole body.
    for (const char* query : { "", "?bytes=1" }) {
        transtest::onEngineThread([&] {
            Page page;
            ASSERT_TRUE(page.load(url(std::string("/recoded/tags") + query)));
            EXPECT_EQ(page.eval("document.body.innerHTML").toString(), QString("<a></a>")) << query;
            ASSERT_TRUE(page.load(url(std::string("/recoded/write") + query)));
            // The script that did the writing stays in the body, so it is cut out before the
            // comparison.
            EXPECT_EQ(page.eval("document.body.innerHTML.replace(/<script>.*<\\/script>/, '')").toString(),
                QString("<i>w</i><b></b>"))
                << query;
        });
    }
}

TEST_F(DocumentPages, RecodedGbkPageRendersAndPostsGbk)
{
    transtest::onEngineThread([&] {
        Page page;
        ASSERT_TRUE(page.load(url("/recoded/gbk-form?bytes=1")));
        EXPECT_EQ(page.eval("document.characterSet + '|' + document.querySelector('p').textContent").toString(),
            QString::fromUtf8("GBK|北京"));
    });
    transtest::onEngineThread([&] {
        Page page;
        ASSERT_TRUE(page.load(url("/recoded/gbk-form")));
        // Cleared before the submit, so that the wait ends with the new load and not on the mark
        // left by the first.
        page.finished = false;
        page.eval("document.forms[0].submit()");
        transtest::serveUntil([&] { return page.finished; });
    });
    const auto posts = loggedFor("/post");
    ASSERT_EQ(posts.size(), 1u);
    // B1 B1 is 北 in GBK. A form sent as UTF-8 would show %E5%8C%97 instead.
    EXPECT_NE(posts[0].find("q=%B1%B1"), std::string::npos) << posts[0];
}

TEST_F(DocumentPages, FeedLinksOpenTrimmedWithoutReferrerAndNothingElseIsFetched)
{
    transtest::onEngineThread([&] {
        Page page;
        ASSERT_TRUE(page.load(url("/feed/links")));
        EXPECT_EQ(page.eval("document.links.length").toInt(), 2);
        EXPECT_NE(page.eval("document.body.textContent").toString().indexOf("News & more"), -1);
        for (int i = 0; i < 2; ++i) {
            // The click leaves the feed, so it is loaded anew for each link.
            ASSERT_TRUE(page.load(url("/feed/links")));
            page.finished = false;
            page.frame()->findAllElements("a").at(i).evaluateJavaScript("this.click()");
            transtest::serveUntil([&] { return page.finished; });
        }
        ASSERT_TRUE(page.load(url("/feed/entity")));
        // The entity between the two letters adds nothing, so they stand side by side. The log
        // below shows that its target was not requested either.
        EXPECT_NE(page.eval("document.body.textContent").toString().indexOf("ab"), -1);
    });
    for (const char* path : { "/target/abs?x=1", "/feed/item/2" }) {
        const auto seen = loggedFor(path);
        // Exactly one request, so the referrer check that follows looks at the click and cannot
        // pass for lack of a line.
        ASSERT_EQ(seen.size(), 1u) << path;
        EXPECT_EQ(QString::fromStdString(seen[0]).indexOf("referer", 0, Qt::CaseInsensitive), -1) << seen[0];
    }
    EXPECT_TRUE(loggedFor("/target/no").empty());
    EXPECT_TRUE(loggedFor("/target/entity").empty());
}

TEST_F(DocumentPages, ChineseXmlAndWmlReadInTheirEncoding)
{
    for (const char* name : { "gbk", "big5", "wml" }) {
        transtest::onEngineThread([&] {
            Page page;
            ASSERT_TRUE(page.load(url(std::string("/xml/") + name)));
            EXPECT_NE(page.eval("document.documentElement.textContent").toString().indexOf(QString::fromUtf8("北")), -1) << name;
        });
    }
}

} // namespace
