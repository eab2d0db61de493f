#pragma once
#include "browserdata/agents/BookmarkAgent.h"
#include "browserdata/agents/SearchbarAgent.h"
#include "browserdata/bookmarks/BookmarkManager.h"
#include "foundation/files/VqFileUtil.h"
#include "tests/browserdata/BrowserDataTest.h"

namespace browserdatatest {

// The store tests' data root with a bookmark manager of its own that the
// agents work on; no engines for the search bar unless a test sets some.
class AgentTest : public BrowserDataTest {
protected:
    void SetUp() override
    {
        BrowserDataTest::SetUp();
        createDirectory(configurationDirectory());
        m_bookmarks = std::make_unique<BookmarkManager>(bookmarkFile(), QString());
        BookmarkAgent::setBookmarkManager(m_bookmarks.get());
        SearchbarAgent::setSearchSiteSource(nullptr);
    }
    void TearDown() override
    {
        BookmarkAgent::setBookmarkManager(nullptr);
        m_bookmarks.reset();
        BrowserDataTest::TearDown();
    }
    QString bookmarkFile() const { return configurationDirectory() + QStringLiteral("bookmarks.ini"); }
    BookmarkManager& bookmarks() { return *m_bookmarks; }

private:
    std::unique_ptr<BookmarkManager> m_bookmarks;
};

} // namespace browserdatatest
