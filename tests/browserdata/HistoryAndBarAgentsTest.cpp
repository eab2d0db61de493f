/*
 * Covers the agents behind history, address suggestions and the search bar, and the interfaces
 * through which the browser shell reaches them. Visits added through one agent must be visible to
 * the others, because they work on one shared history model that lives as long as somebody holds
 * it. Entries go in through the history agent or the recorder interface and are read back as lists
 * or as suggestions for a typed text. Several cases turn on null against empty: a null answer
 * means there is no such item, an empty one that the item has no text. Stored files and sources
 * must be set up before the agent that reads them is obtained.
 */
#include "browser/data/IAddressCompletion.h"
#include "tests/support/Pictures.h"
#include "browser/data/IHistoryRecorder.h"
#include "browser/data/ISettingAgent.h"
#include "browserdata/agents/AddressbarAgent.h"
#include "browserdata/agents/BrowserShellSeams.h"
#include "browserdata/settings/SettingAgent.h"
#include "browserdata/agents/HistoryAgent.h"
#include "browserdata/agents/SearchbarAgent.h"
#include "browserdata/settings/UserDataClearing.h"
#include "browserdata/settings/IUserDataCleaner.h"
#include "services/proto/ResourceMessages.h"
#include "services/usdata/ISearchSiteSource.h"
#include "tests/browserdata/AgentTest.h"

#include <QBuffer>
#include <QImage>
#include <QStringList>

using namespace browserdatatest;

namespace {

QString s(const char* text) { return QString::fromUtf8(text); }

// The class type is left at its default, 0, which marks an ordinary visit. Read-mode entries set
// it to 1 themselves.
platform::RefPtr<HistoryEntry> visit(const char* title, const char* url)
{
    return HistoryEntry::historyWithURL(s(url), s(title), nullptr);
}

// The suggestions' addresses, in their display form.
QStringList suggestions(const AddressbarAgent& agent)
{
    // Results live in the agent and change with each inputURL(), so this copies the list as it
    // stands at the moment of the call.
    QStringList out;
    for (int i = 0; i < agent.resultCount(); ++i)
        out << agent.urlAtIndex(i);
    return out;
}

// Stands in for the cleaner of other user data. The history case runs a clearing command and needs
// a cleaner to be registered, but nothing beyond the history should be touched.
class NoClearing : public IUserDataCleaner {
public:
    void cleanUserData(int) override { }
    void cleanMyNavi() override { }
    void cleanHomePage() override { }
};

class HistoryAgentTest : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        // Registered by plain pointer to a member of this fixture, so TearDown() has to take it
        // back before the fixture is destroyed.
        UserDataClearing::setCleaner(&m_noClearing);
    }
    void TearDown() override
    {
        UserDataClearing::setCleaner(nullptr);
        AgentTest::TearDown();
    }

private:
    NoClearing m_noClearing;
};

TEST_F(HistoryAgentTest, ListsAreNilWhenEmptyAndReadModeEntriesStayApart)
{
    auto agent = HistoryAgent::standardHistoryAgent();
    // With nothing to show the agent gives no list instead of an empty one, so callers must test
    // has_value() before reading.
    EXPECT_FALSE(agent->generalItems().has_value());
    EXPECT_FALSE(agent->readModeItems().has_value());

    auto read = visit("Reader", "http://read.test/page");
    read->setClassType(1);
    read->setOldUrl(s("http://read.test/"));
    agent->addHistory(*read);
    EXPECT_FALSE(agent->generalItems().has_value()) << "a read-mode entry is no visit";
    ASSERT_TRUE(agent->readModeItems().has_value());
    EXPECT_EQ(agent->readModeItems()->front()->classType(), 1);

    // Five entries go in and two come out as visits. The read-mode entry, the one without a title
    // and the one with an ext: address are all left out.
    agent->addHistory(*visit("First", "http://first.test/"));
    agent->addHistory(*visit("", "http://untitled.test/"));
    agent->addHistory(*visit("Ext", "ext:lp:lp_navi"));
    // A full day passes between the visits, so the older one moves to time type 1 while the newer
    // one has 0. The newest comes first.
    platform::Clock::advance(86400);
    agent->addHistory(*visit("Second", "http://second.test/"));
    auto items = agent->generalItems();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 2u);
    const auto& latest = *items->front();
    EXPECT_EQ(latest.url(), s("http://second.test/"));
    EXPECT_EQ(latest.title(), s("Second"));
    EXPECT_EQ(latest.classType(), 0);
    EXPECT_EQ(latest.timeType(), 0);
    EXPECT_EQ(items->back()->timeType(), 1) << "yesterday";
    EXPECT_FALSE(latest.icon()) << "no stored icon";

    // The search answers the entry held in the list it was given, which is why it can be compared
    // with the last item directly.
    EXPECT_EQ(HistoryAgent::findItemWithUrl(s("http://first.test/"), *items), items->back());
    EXPECT_FALSE(HistoryAgent::findItemWithUrl(s("http://none.test/"), *items));
}

TEST_F(HistoryAgentTest, OneModelSoVisitsAreSuggestedAtOnceAndClearedHistoryIsGone)
{
    auto history = HistoryAgent::standardHistoryAgent();
    auto addressBar = AddressbarAgent::standardAddressbarAgent();
    // Both agents must use one model; otherwise the suggestion below would not appear until the
    // files had been read again.
    EXPECT_EQ(history->model(), SharedHistoryModel::acquire()->model());

    history->addHistory(*visit("Zeta", "http://zeta.test/"));
    addressBar->inputURL(s("zeta"));
    EXPECT_TRUE(suggestions(*addressBar).contains(s("zeta.test")));

    ASSERT_TRUE(UserDataClearing::run(s("CleanHistory")));
    // Suggestions are worked out when text is entered, so the same word is entered again to see
    // the effect of clearing.
    addressBar->inputURL(s("zeta"));
    EXPECT_FALSE(suggestions(*addressBar).contains(s("zeta.test")));
    EXPECT_FALSE(history->generalItems().has_value());

    // Freed with its last holder; the next one loads the files again.
    history->addHistory(*visit("Eta", "http://eta.test/"));
    // Both agents hold the shared model, so both have to let go before it is freed. The entry
    // found afterwards must then have come from disk.
    history = nullptr;
    addressBar = nullptr;
    auto reloaded = HistoryAgent::standardHistoryAgent();
    ASSERT_NE(reloaded->model(), nullptr);
    EXPECT_EQ(reloaded->generalItems()->front()->url(), s("http://eta.test/"));
}

TEST_F(HistoryAgentTest, AddressSuggestionsComeAsTwoListsOfEqualLength)
{
    QByteArray typed;
    // Thirteen addresses are written before the agent is obtained. An empty text lists them in
    // file order and stops at 12, so typed13.com is left out.
    for (int i = 1; i <= 13; ++i)
        typed += QStringLiteral("typed%1.com\r\n").arg(i).toUtf8();
    ASSERT_TRUE(writeBytes(configFile("inputurl"), typed));
    auto agent = AddressbarAgent::standardAddressbarAgent();
    EXPECT_EQ(agent->resultCount(), 0) << "empty before the first text";

    agent->inputURL(QString());
    ASSERT_EQ(agent->resultCount(), 12);
    for (int i = 0; i < agent->resultCount(); ++i) {
        EXPECT_EQ(agent->urlAtIndex(i), QStringLiteral("typed%1.com").arg(i + 1));
        EXPECT_FALSE(agent->titleAtIndex(i).isNull()) << "an empty title, never a missing one";
        EXPECT_TRUE(agent->titleAtIndex(i).isEmpty());
    }
    // One index below the range and the first one above it. Both give null strings, unlike the
    // empty titles inside the range.
    for (int index : {-1, 12}) {
        EXPECT_TRUE(agent->urlAtIndex(index).isNull());
        EXPECT_TRUE(agent->titleAtIndex(index).isNull());
        EXPECT_FALSE(agent->iconAtIndex(index));
    }
}

QByteArray png(QColor colour)
{
    return testsupport::onePng(colour, 8, QImage::Format_RGB32);
}

// Supplies one engine with all its fields and one with just a picture, so that a missing name or
// address can be told apart from a missing engine.
class TwoEngines : public ISearchSiteSource {
public:
    std::unique_ptr<SearchSite> loadStoredSearchSite(const QString&) override
    {
        auto site = std::make_unique<SearchSite>();
        LinkItem* named = site->items.add();
        named->lkname.assign("Alpha");
        named->lkurl.assign("http://alpha.test/s?q=%s");
        named->lkdata.assign(png(Qt::red));
        LinkItem* bare = site->items.add();
        bare->lkdata.assign(png(Qt::blue));
        return site;
    }
};

TEST_F(HistoryAgentTest, SearchBarEnginesAndPastSearches)
{
    TwoEngines engines;
    // The source is a local object registered by pointer, so it must be set before the agent loads
    // its engines and taken back before this function ends. The agent is released first.
    SearchbarAgent::setSearchSiteSource(&engines);
    auto agent = SearchbarAgent::standardSearchbarAgent();
    ASSERT_EQ(agent->engineCount(), 2);
    EXPECT_EQ(agent->nameAtIndex(0), s("Alpha"));
    EXPECT_EQ(agent->hrefAtIndex(0), s("http://alpha.test/s?q=%s"));
    // Engine 1 exists but has no name, so its name is empty and not null. Index 2 is past the end
    // and gives null.
    EXPECT_FALSE(agent->nameAtIndex(1).isNull());
    EXPECT_TRUE(agent->nameAtIndex(1).isEmpty());
    EXPECT_FALSE(agent->hrefAtIndex(1).isNull());
    EXPECT_TRUE(agent->nameAtIndex(2).isNull());
    EXPECT_TRUE(agent->hrefAtIndex(2).isNull());
    EXPECT_FALSE(agent->iconAtIndex(0)) << "not decoded before the pool ran";
    // Pictures are decoded in the background, and the result arrives when the run loop is served.
    // Until then the icon is null even for a valid index.
    fire();
    ASSERT_TRUE(agent->iconAtIndex(0));
    EXPECT_FALSE(agent->iconAtIndex(2));

    agent->addHistory(s("first"));
    agent->addHistory(s("second"));
    ASSERT_EQ(agent->searchHistoryCount(), 2);
    EXPECT_EQ(agent->historyAtIndex(0), s("second"));
    // Past searches differ from engine names here: an index past the end gives an empty string,
    // not a null one.
    EXPECT_FALSE(agent->historyAtIndex(2).isNull());
    EXPECT_TRUE(agent->historyAtIndex(2).isEmpty());
    agent->clear();
    EXPECT_EQ(agent->searchHistoryCount(), 0);
    agent = nullptr;
    SearchbarAgent::setSearchSiteSource(nullptr);
}

} // namespace

namespace {

TEST_F(HistoryAgentTest, TheShellsSeamsReachTheAgents)
{
    // The standard() interfaces answer null once the seams are removed, so this call has to come
    // before they are used.
    installBrowserShellSeams();
    HistoryVisit page;
    page.url = s("http://seam.test/");
    page.title = s("Seam");
    // Written through the interface and read back through the agent, which shows that both lead to
    // the same history. The second record, with class type 1, must appear in the read-mode list
    // alone.
    IHistoryRecorder::standard()->addHistory(page);
    HistoryVisit reader;
    reader.url = s("http://seam.test/read");
    reader.title = s("Reader");
    reader.oldUrl = s("http://seam.test/");
    reader.classType = 1;
    IHistoryRecorder::standard()->addHistory(reader);

    auto history = HistoryAgent::standardHistoryAgent();
    ASSERT_TRUE(history->generalItems().has_value());
    EXPECT_EQ(history->generalItems()->size(), 1u);
    EXPECT_EQ(history->readModeItems()->front()->url(), s("http://seam.test/read"));

    IAddressCompletion* completion = IAddressCompletion::standard();
    ASSERT_NE(completion, nullptr);
    completion->inputURL(s("seam"));
    ASSERT_GT(completion->resultCount(), 0);
    EXPECT_TRUE(completion->urlAtIndex(0).startsWith(s("seam.test")));
    EXPECT_EQ(completion->titleAtIndex(0), s("Seam"));

    // Cleared through the history agent, gone for the seam's suggestions too.
    history->clear();
    completion->inputURL(s("seam"));
    // The list may still hold other suggestions for the typed text, so the entries are checked one
    // by one instead of expecting none.
    for (int i = 0; i < completion->resultCount(); ++i)
        EXPECT_FALSE(completion->urlAtIndex(i).startsWith(s("seam.test/")));

    // This case's own agent has to go first. The temporary acquire() at the end is then the single
    // holder, and a count above 1 would mean that the seams still kept an agent alive.
    history = nullptr;
    removeBrowserShellSeams();
    EXPECT_EQ(IHistoryRecorder::standard(), nullptr);
    EXPECT_EQ(SharedHistoryModel::acquire()->refCount(), 1) << "the seams hold no agent any more";
}

} // namespace
