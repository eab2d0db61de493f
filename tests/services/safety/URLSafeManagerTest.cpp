/*
 * Checks how the manager turns a page address into a safety level for a host. An answer comes from
 * its table of hosts, or else from the scripted server, after which it is kept and later written
 * to the "SafeHosts" file. The manager is used on the engine thread, so the tests reach it inside
 * onEngine and serve events there until the client has its result. Tests that need an empty table
 * shut the manager down and then remove the file, in that order.
 */
#include "tests/services/safety/SafetyTestSupport.h"

#include "foundation/thread/EngineCommandQueue.h"
#include "net/cookie/CookieEngineCommands.h"

using namespace safetytest;

namespace {

class URLSafeManagerTest : public SafetyFixture {
protected:
    // One check on the engine thread, served until its answer (or a guard).
    std::vector<std::pair<QString, int>> checkOnce(const QString& page)
    {
        // Belongs to this call alone, so the results are those of one check. If the guard of 5000
        // ms runs out the list is empty, which is why callers assert its size before reading it.
        RecordingClient client;
        onEngine([&] {
            URLSafeManager::instance().check(QUrl(page), &client);
            // An answer given inside check ends the wait at once, because the condition is tested
            // before any event is served.
            serveEngineUntil([&] { return !client.results.empty(); }, 5000);
        });
        return client.results;
    }
};

} // namespace

TEST_F(URLSafeManagerTest, HostsAreLookedUpByThemselvesThenTheirLastTwoThenThreeLabels)
{
    struct Case {
        const char* page;
        std::vector<const char*> stored;
        const char* key;
    };
    const std::vector<Case> cases {
        { "http://www.b.c/", { "b.c" }, "b.c" },
        { "http://WWW.b.c/x", { "b.c" }, "b.c" },
        { "https://m.n.b.c/", { "m.n.b.c", "b.c", "n.b.c" }, "m.n.b.c" },
        { "https://m.n.b.c/", { "b.c", "n.b.c" }, "b.c" },
        { "https://m.n.b.c/", { "n.b.c" }, "n.b.c" },
        { "http://b.c/", { "c" }, "b.c" }, // one dot: itself only, then the server
    };
    ASSERT_TRUE(script({ { "/urlsafe", QJsonArray { safeReply({ { "scan_result", 7 } }) } } }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        onEngine([&] {
            // The shutdown writes the table to the file, so the file is removed after it. The
            // other way round, the next instance would read the hosts of the previous case.
            URLSafeManager::shutdown();
            QFile::remove(productDataDirectory() + "SafeHosts");
            for (const char* key : c.stored)
                URLSafeManager::instance().store(QString::fromLatin1(key), 3);
        });
        const auto results = checkOnce(QString::fromLatin1(c.page));
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].first, QString::fromLatin1(c.key));
    }
}

TEST_F(URLSafeManagerTest, RepliesGiveLevelsAndAreKeptUnderTheAskedHost)
{
    struct Case {
        const char* name;
        QJsonObject fields;
        int level;
        const char* key;
    };
    // A scan_result other than 0 is the level, even beside special 2. With 0, special 2 gives
    // level 0, and without it the level is 10. The name in web_url becomes the key only if it is a
    // parent domain of the asked host, compared without case. "e.example" ends "a.site.example" as
    // text but not at a dot, so the asked host is used. A backquote would split the fields of the
    // file, so that name is not used either.
    const std::vector<Case> cases {
        { "special 2", { { "scan_result", 0 }, { "special", 2 } }, 0, "a.site.example" },
        { "no verdict", { { "scan_result", 0 } }, 10, "a.site.example" },
        { "a verdict", { { "scan_result", 5 }, { "special", 2 } }, 5, "a.site.example" },
        { "the parent domain named", { { "scan_result", 6 }, { "web_url", "Site.Example" } }, 6, "site.example" },
        { "a name ending like the host", { { "scan_result", 6 }, { "web_url", "e.example" } }, 6, "a.site.example" },
        { "another host named", { { "scan_result", 5 }, { "web_url", "victim.test" } }, 5, "a.site.example" },
        { "a name the file cannot hold", { { "scan_result", 5 }, { "web_url", "site.example`" } }, 5, "a.site.example" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        onEngine([] { URLSafeManager::shutdown(); });
        QFile::remove(productDataDirectory() + "SafeHosts");
        ASSERT_TRUE(script({ { "/urlsafe", QJsonArray { safeReply(c.fields) } } }));
        // Cleared for each case, so the request counts below start from zero.
        peer.clearLog();
        const auto results = checkOnce("http://www.a.site.example/page");
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0], std::make_pair(QString::fromLatin1(c.key), c.level));
        ASSERT_EQ(safetyRequests().size(), 1);
        EXPECT_EQ(safetyRequests()[0].value("web_url").toString(), "http://www.a.site.example/page");
        EXPECT_EQ(safetyRequests()[0].value("caller").toString(), "vqm-ios");
        // Asked again: from the table, no request.
        const auto again = checkOnce("http://a.site.example/other");
        ASSERT_EQ(again.size(), 1u);
        // In the parent domain case the host is found through its last two labels, "site.example";
        // in the others it is found by itself.
        EXPECT_EQ(again[0].second, c.level);
        EXPECT_EQ(safetyRequests().size(), 1);
        // Nothing stored under a host the page did not ask for.
        onEngine([&] {
            QString key;
            int level = 0;
            EXPECT_FALSE(URLSafeManager::instance().lookup("victim.test", key, level));
        });
    }
}

TEST_F(URLSafeManagerTest, TrustedHostsAndOtherSchemesAskNobody)
{
    const auto trusted = checkOnce("https://www.brisenda.net/news");
    ASSERT_EQ(trusted.size(), 1u);
    EXPECT_EQ(trusted[0], std::make_pair(QStringLiteral("brisenda.net"), 0));
    const auto sub = checkOnce("http://a.b.brisenda.com/");
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_EQ(sub[0].second, 0);
    // No answer and no handler: nothing can come later either.
    RecordingClient client;
    onEngine([&] {
        for (const char* page : { "file:///etc/hosts", "ext:startpage", "ftp://b.c/" })
            URLSafeManager::instance().check(QUrl(QString::fromLatin1(page)), &client);
        // With no check pending, no later reply could reach the client.
        EXPECT_EQ(URLSafeManager::instance().pendingCount(), 0);
    });
    EXPECT_TRUE(client.results.empty());
    EXPECT_TRUE(safetyRequests().isEmpty());
}

// A failed exchange answers 10 and is not kept; after three in a row the
// server is not asked any more.
TEST_F(URLSafeManagerTest, FailuresAnswerTenAndThreeInARowStopTheChecks)
{
    // One scripted reply serves all three requests. The body "down" is not an envelope, so each
    // exchange fails.
    ASSERT_TRUE(script({ { "/urlsafe", QJsonArray { QJsonObject { { "status", 500 }, { "body", "down" } } } } }));
    // Three different hosts, so that none could be answered from an entry of another.
    for (const char* page : { "http://one.test/", "http://two.test/", "http://three.test/" }) {
        const auto results = checkOnce(QString::fromLatin1(page));
        ASSERT_EQ(results.size(), 1u) << page;
        EXPECT_EQ(results[0].second, 10);
    }
    EXPECT_EQ(safetyRequests().size(), 3);
    // The count is static and outlives a manager instance; the fixture sets it to 0 before each
    // test, without which the limit could be reached early.
    EXPECT_EQ(URLSafeManager::failureCount(), 3);
    onEngine([] {
        QString key;
        int level = 0;
        EXPECT_FALSE(URLSafeManager::instance().lookup("one.test", key, level));
    });
    // The server would now give 5, so the answer 10 and the unchanged count of three requests show
    // that it was not asked.
    ASSERT_TRUE(script({ { "/urlsafe", QJsonArray { safeReply({ { "scan_result", 5 } }) } } }));
    RecordingClient client;
    onEngine([&] {
        URLSafeManager::instance().check(QUrl("http://four.test/"), &client);
        // Answered inside the call.
        EXPECT_EQ(client.results.size(), 1u);
    });
    ASSERT_EQ(client.results.size(), 1u);
    EXPECT_EQ(client.results[0], std::make_pair(QStringLiteral("four.test"), 10));
    EXPECT_EQ(safetyRequests().size(), 3);
}

TEST_F(URLSafeManagerTest, ACheckDropsTheClientsPendingOneAndItsEndDropsTheLast)
{
    ASSERT_TRUE(script({ { "/urlsafe", QJsonArray { safeReply({ { "scan_result", 4 } }) } } }));
    // On the heap, so that its end can be placed inside the engine lambda, on the thread that runs
    // the manager.
    auto* client = new RecordingClient;
    int pendingAfterEnd = -1;
    onEngine([&] {
        URLSafeManager& manager = URLSafeManager::instance();
        manager.check(QUrl("http://first.test/"), client);
        // The client has one pending check at most: the second replaces the first, which leaves a
        // count of 1 and not 2.
        manager.check(QUrl("http://second.test/"), client);
        EXPECT_EQ(manager.pendingCount(), 1);
        serveEngineUntil([&] { return !client->results.empty(); });
        serveEngineFor(200);
        delete client;
        // Read straight after the delete, before any more events are served.
        pendingAfterEnd = manager.pendingCount();
    });
    EXPECT_EQ(pendingAfterEnd, 0);
}

// "SafeHosts": written when the engine shuts down, one line per answer
// (host, time as "%.6lg", level, backquotes between); read at the next start,
// keeping only whole lines no older than a week.
TEST_F(URLSafeManagerTest, TheCacheFileIsWrittenAtShutdownAndReadBack)
{
    registerCookieEngineCommands();
    // Must be registered before the command below is sent. The file is then written as part of the
    // engine's shutdown, without a direct call from the test.
    EngineCommandQueue::addShutdownStep(URLSafeManager::shutdown);
    ASSERT_TRUE(script({ { "/urlsafe", QJsonArray { safeReply({ { "scan_result", 5 } }) } } }));
    ASSERT_EQ(checkOnce("http://www.written.test/").size(), 1u);
    auto* shutdown = new EngineCommand;
    shutdown->type = 1;
    EngineCommandQueue::instance().sendSync(shutdown);
    bool gone = false;
    // Asks for the existing instance, since instance() would create a new one and hide that the
    // old one is gone.
    onEngine([&] { gone = URLSafeManager::existingInstance() == nullptr; });
    EXPECT_TRUE(gone);
    // The test clock's wall time is 1700000000: six digits give 1.7e+09.
    EXPECT_EQ(readFile(productDataDirectory() + "SafeHosts"), QByteArray("written.test`1.7e+09`5\n"));

    const double now = platform::Clock::now();
    // A week is 604800 seconds. An entry 604800.05 seconds old is kept and one of 604800.2 is
    // dropped, so the cut lies just past the week. Lines with an empty host, no level or a time
    // that is not a number are skipped. Of two lines for one host the later wins, and the last
    // line counts even without a line end.
    const QByteArray lines = "kept.test`" + QByteArray::number(now - 604800.05, 'f', 2) + "`3\n"
        + "old.test`" + QByteArray::number(now - 604800.2, 'f', 2) + "`3\n"
        + "``1700000000`4\n"
        + "noLevel.test`1700000000``\n"
        + "bad.test`soon`4\n"
        + "brisenda.net`1700000000`9\n"
        + "twice.test`1700000000`1\n"
        + "twice.test`1700000000`2\n"
        + "last.test`1700000000`8";
    ASSERT_TRUE(writeFile(productDataDirectory() + "SafeHosts", lines));
    onEngine([&] {
        URLSafeManager& manager = URLSafeManager::instance();
        // Gives -1 for a host that is not found, a value that no line of the file uses as a level.
        const auto levelOf = [&](const char* host) {
            QString key;
            int level = -1;
            return manager.lookup(QString::fromLatin1(host), key, level) ? level : -1;
        };
        EXPECT_EQ(levelOf("kept.test"), 3);
        EXPECT_EQ(levelOf("old.test"), -1);
        EXPECT_EQ(levelOf("nolevel.test"), -1);
        EXPECT_EQ(levelOf("bad.test"), -1);
        // The level read from the file replaces the 0 this host starts with; "brisenda.com", which
        // is not in the file, keeps its 0.
        EXPECT_EQ(levelOf("brisenda.net"), 9);
        EXPECT_EQ(levelOf("twice.test"), 2);
        EXPECT_EQ(levelOf("last.test"), 8);
        EXPECT_EQ(levelOf("brisenda.com"), 0);
        // Writes the file again, so the lines read below come from the table and not from the
        // input above.
        URLSafeManager::shutdown();
    });
    // Trusted entries are never written; read entries are.
    const QByteArray rewritten = readFile(productDataDirectory() + "SafeHosts");
    EXPECT_FALSE(rewritten.contains("brisenda.com"));
    // Only the host is compared, because the time is rounded to six digits when written:
    // 1699395199.95 becomes 1.6994e+09.
    EXPECT_TRUE(rewritten.contains("kept.test`"));
    EXPECT_FALSE(rewritten.contains("old.test"));
}
