/*
 * Feeds typed text to the address completion and compares the complete, ordered list of
 * suggestions. The fixture writes history, bookmark and typed-address files, builds the models on
 * them, and joins them in a provider that hands out raw candidates. The completion model filters,
 * shortens and orders these, and mixes in addresses generated from the prefix, suffix and site
 * tables of the configuration. Separate tests look at the provider's candidates and at how the
 * tables are parsed.
 */
#include "browserdata/bookmarks/BookmarkManager.h"
#include "browserdata/completion/SmartUriData.h"
#include "browserdata/completion/SmartUriDataProvider.h"
#include "browserdata/completion/SmartUriModel.h"
#include "browserdata/history/HistoryModel.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/VqFileUtil.h"
#include "tests/browserdata/BrowserDataTest.h"

#include <QStringList>
#include <utility>
#include <vector>

using namespace browserdatatest;

namespace {

using Suggestions = std::vector<std::pair<QString, QString>>;

// The last line is the same for every record, so only the position in the file tells which one is
// more recent.
QByteArray historyRecord(const char* name, const char* url)
{
    return QByteArray(name) + "\r\n" + url + "\r\n1;1699990000\r\n";
}

QByteArray bookmarkRecord(const char* numbers, const char* title, const char* url)
{
    return QByteArray(numbers) + "\r\n" + title + "\r\n" + url + "\r\n";
}

// History, root bookmarks and typed addresses the completion draws from,
// and the Strings of the tests' res.ini.
class SmartUriModelTest : public BrowserDataTest {
protected:
    void SetUp() override
    {
        BrowserDataTest::SetUp();
        // Most recent first.
        ASSERT_TRUE(writeBytes(configFile("history"),
                               "[Hisotry ver=1.0]\r\n" + historyRecord("Quux News", "http://www.quux.org/news")
                                   + historyRecord("Quux Home", "http://www.quux.org/") + historyRecord("Alpha", "http://alpha.com/")
                                   + historyRecord("Alpha old", "alpha.com") + historyRecord("Wiki", "http://wiki.example.net/page")
                                   + historyRecord("Upper", "http://UPPER.com/") + historyRecord("Secure", "https://secure.com/")
                                   + historyRecord("Campus", "http://www.campus.edu/") + historyRecord("Quux bare", "http://quux.org/")));
        // Thirteen, one more than the twelve suggestions the model gives at most, so the cut-off
        // shows.
        QByteArray typed;
        for (int i = 1; i <= 13; ++i)
            typed += QStringLiteral("typed%1.com\r\n").arg(i).toUtf8();
        ASSERT_TRUE(writeBytes(configFile("inputurl"), typed));
        ASSERT_TRUE(createDirectory(configurationDirectory()));
        const QString bookmarks = configurationDirectory() + QStringLiteral("bookmarks.ini");
        // The second number of a record names its parent. F, BM and Docs hang under root 0, while
        // Inside ("4;1;2") lies in folder 1 and must not be suggested.
        ASSERT_TRUE(writeBytes(bookmarks, "[Bookmark ver=1.0]\r\n0;-1;0\r\n\r\n\r\n" + bookmarkRecord("1;0;1", "F", "")
                                              + bookmarkRecord("2;0;2", "BM", "http://bm.quux.org/")
                                              + bookmarkRecord("3;0;2", "Docs", "http://alpha.com/docs")
                                              + bookmarkRecord("4;1;2", "Inside", "http://infolder.com/")));

        // The files have to be complete by now. The provider gets raw pointers to the bookmark
        // manager and the history model, so both have to exist first and outlive it.
        ASSERT_TRUE(HistoryModel::create(m_history));
        m_bookmarks = std::make_unique<BookmarkManager>(bookmarks, QString());
        m_data = std::make_unique<SmartUriData>(ResourceConfig::instance());
        m_provider = std::make_unique<SmartUriDataProvider>(m_bookmarks.get(), m_history.model.get());
    }

    Suggestions complete(const QString& typed)
    {
        // A new model for each text, so no case depends on the one before it.
        SmartUriModel model(m_provider.get(), *m_data);
        std::vector<SmartUriItem> result;
        model.completeInputUrl(typed, result);
        Suggestions out;
        for (const SmartUriItem& item : result)
            out.emplace_back(item.url, item.title);
        return out;
    }

    // Members are destroyed in reverse order, so the provider goes before the models it points to.
    HistoryManager m_history;
    std::unique_ptr<BookmarkManager> m_bookmarks;
    std::unique_ptr<SmartUriData> m_data;
    std::unique_ptr<SmartUriDataProvider> m_provider;
};

// A generated suggestion: its title is the address's display form.
std::pair<QString, QString> gen(const char* url) { return {QString::fromLatin1(url), QString::fromLatin1(url)}; }
// A recorded suggestion. Leaving out the title suits bookmarks and typed addresses: Qt treats a
// null and an empty string as equal, so their missing titles match.
std::pair<QString, QString> rec(const char* url, const char* title = "") { return {QString::fromLatin1(url), QString::fromLatin1(title)}; }

TEST_F(SmartUriModelTest, SuggestionsForTypedText)
{
    // Empty or blank text lists typed addresses in file order; typed13.com falls past the limit.
    Suggestions firstTwelveTyped;
    for (int i = 1; i <= 12; ++i)
        firstTwelveTyped.push_back(rec(qPrintable(QStringLiteral("typed%1.com").arg(i))));
    const Suggestions forW = {gen("www."), rec("www.quux.org", "Quux Home"), rec("www.campus.edu", "Campus"),
                              rec("www.quux.org/news", "Quux News"), rec("wiki.example.net/page", "Wiki"), gen("www.example.net")};
    const Suggestions forA = {rec("alpha.com", "Alpha old"), rec("alpha.com/docs"), gen("www.example.net"), gen("bbs.example.net"),
                              gen("m.example.net")};
    const Suggestions forQ = {rec("quux.org", "Quux bare"), rec("bm.quux.org"), rec("www.quux.org", "Quux Home"),
                              rec("www.quux.org/news", "Quux News"), gen("bbs.quux.org"), gen("m.quux.org")};
    // A name ending in a dot gets known suffixes appended. "kazu." also receives kazu.edu, which
    // "zap." and "q." do not.
    const Suggestions bareName = {gen("zap.com"), gen("zap.com.cn"), gen("zap.cn"), gen("zap.net"), gen("zap.org"),
                                  gen("zap.co"), gen("zap.com.hk"), gen("zap.com.tw"), gen("zap.net.cn")};
    struct Case {
        const char* typed;
        Suggestions expected;
    };
    const Case cases[] = {
        {"", firstTwelveTyped},
        {" \t ", firstTwelveTyped},
        {"w", forW},
        {"W", forW},
        {"HTTP://w", forW},
        {"ww", {gen("www."), rec("www.quux.org", "Quux Home"), rec("www.campus.edu", "Campus"), rec("www.quux.org/news", "Quux News"),
                gen("www.example.net")}},
        {"b", {gen("bbs."), rec("bm.quux.org"), gen("bbs.quux.org"), gen("bbs.example.net")}},
        {"m.", {gen("m."), gen("m.quux.org"), gen("m.example.net")}},
        {"a", forA},
        {"  a ", forA},
        {"q", forQ},
        {"http://Q", forQ},
        {"example", {rec("wiki.example.net/page", "Wiki"), gen("www.example.net"), gen("bbs.example.net"), gen("m.example.net")}},
        {"t", {rec("typed9.com"), rec("typed8.com"), rec("typed7.com"), rec("typed6.com"), rec("typed5.com"), rec("typed4.com"),
               rec("typed3.com"), rec("typed2.com"), rec("typed13.com"), rec("typed12.com"), rec("typed11.com"), rec("typed10.com")}},
        {"typed1", {rec("typed1.com"), rec("typed13.com"), rec("typed12.com"), rec("typed11.com"), rec("typed10.com")}},
        {"upper", {}},
        {"secure", {}},
        {"https://se", {rec("https://secure.com", "Secure")}},
        {"www.", {rec("www.quux.org", "Quux Home"), rec("www.campus.edu", "Campus"), rec("www.quux.org/news", "Quux News"),
                  gen("www.example.net")}},
        {"WWW.", {rec("www.quux.org", "Quux Home"), rec("www.campus.edu", "Campus"), rec("www.quux.org/news", "Quux News"),
                  gen("www.example.net")}},
        {"www.c", {rec("www.campus.edu", "Campus")}},
        {"zap.", bareName},
        {"kazu.", {gen("kazu.com"), gen("kazu.com.cn"), gen("kazu.cn"), gen("kazu.edu"), gen("kazu.net"), gen("kazu.org"),
                   gen("kazu.co"), gen("kazu.com.hk"), gen("kazu.com.tw"), gen("kazu.net.cn")}},
        {"q.", {gen("q.com"), gen("q.com.cn"), gen("q.cn"), gen("q.net"), gen("q.org"), gen("q.co"), gen("q.com.hk"),
                gen("q.com.tw"), gen("q.net.cn")}},
        {"x.com.", {gen("x.com.hk"), gen("x.com.tw"), gen("x.com.cn")}},
        {"x.cn.", {}},
        {"x.co.", {gen("x.co.cn")}},
        {"x.com.hk.", {}},
        {"q.c", {gen("q.com"), gen("q.com.cn"), gen("q.cn"), gen("q.co"), gen("q.com.hk"), gen("q.com.tw")}},
        {"zu.e", {gen("zu.edu.cn")}},
        {"za.n", {gen("za.net"), gen("za.net.cn")}},
        {"za.o", {gen("za.org")}},
        {".", {gen(".com"), gen(".com.cn"), gen(".cn"), gen(".net"), gen(".org"), gen(".co"), gen(".com.hk"), gen(".com.tw"),
               gen(".net.cn"), gen("www.quux.org"), gen("bbs.quux.org"), gen("m.quux.org")}},
    };
    for (const Case& c : cases) {
        const Suggestions got = complete(QString::fromLatin1(c.typed));
        QStringList shown;
        for (const auto& [url, title] : got)
            shown << url + "|" + title;
        // Compares order, addresses and titles together, so one misplaced suggestion fails the
        // case; the joined text makes the failure readable.
        EXPECT_EQ(got, c.expected) << "typed \"" << c.typed << "\" gave " << qPrintable(shown.join(", "));
    }
}

TEST_F(SmartUriModelTest, CandidatesOfEachKind)
{
    auto urls = [&](int kind) {
        QStringList out;
        for (const SmartUriItem& item : m_provider->candidates(kind))
            out << item.url;
        return out;
    };
    // The provider doesn't apply the limit of twelve; all thirteen come through.
    EXPECT_EQ(urls(SmartUriDataProvider::TypedAddresses).size(), 13);
    // Candidates keep their scheme and path. Shortening happens later, in the model.
    EXPECT_EQ(urls(SmartUriDataProvider::History).first(), "http://www.quux.org/news");
    EXPECT_EQ(urls(SmartUriDataProvider::Bookmarks), QStringList({"http://bm.quux.org/", "http://alpha.com/docs"}))
        << "only bookmarks directly under the root";
    const QStringList all = urls(SmartUriDataProvider::All);
    // History, then bookmarks, then typed addresses: 9 + 2 + 13 = 24, so index 9 is the first
    // bookmark and the last entry is typed13.com.
    ASSERT_EQ(all.size(), 9 + 2 + 13);
    EXPECT_EQ(all[9], "http://bm.quux.org/");
    EXPECT_EQ(all.last(), "typed13.com");
    // A number that is no known kind yields an empty list.
    EXPECT_TRUE(urls(7).isEmpty());
    // BM has a title in the file, but the candidate carries none. isNull() is stricter than the
    // comparisons above, which accept an empty string too.
    EXPECT_TRUE(m_provider->candidates(SmartUriDataProvider::Bookmarks).front().title.isNull());
}

TEST_F(SmartUriModelTest, TablesSplitAtCommasAndFallBackToDefaults)
{
    testsupport::TempDir dir;
    const QString ini = q(dir.file("res.ini"));
    // The prefix text splits into five pieces, three of them empty. Those are dropped, and the
    // space before "bbs." is kept because pieces aren't trimmed.
    ASSERT_TRUE(writeBytes(ini, "[Strings]\nprefix=\",www.,, bbs.,\"\ncountry_code=\"\"\ncommon_sites=\"a.com\"\n"));
    ResourceConfig config;
    ASSERT_TRUE(config.load(ini));
    SmartUriData data(config);
    EXPECT_EQ(data.prefixes(), QStringList({"www.", " bbs."}));
    // Neither ".cn" nor ".edu" occurs in this file; both are built-in fallbacks. The long suffixes
    // have no such fallback and stay at zero.
    EXPECT_EQ(data.countryCode(), ".cn");
    EXPECT_EQ(data.eduSuffix(), ".edu");
    EXPECT_EQ(data.longSuffixCount(), 0);
    EXPECT_EQ(data.commonSiteAt(0), "a.com");

    // Never loaded, so every lookup misses: the prefixes have defaults, while short suffixes and
    // common sites come out empty.
    ResourceConfig empty;
    SmartUriData defaults(empty);
    EXPECT_EQ(defaults.prefixes(), QStringList({"www.", "bbs."}));
    EXPECT_EQ(defaults.shortSuffixCount(), 0);
    EXPECT_EQ(defaults.commonSiteCount(), 0);
}

} // namespace
