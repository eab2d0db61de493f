/*
 * Runs the statistics service against a scripted peer and checks when an upload goes, what it
 * carries and which counts remain. A test scripts the replies, adds counts, then moves the clock
 * or calls upload(). Waiting has two steps: the peer's log shows that the request arrived, and
 * isUploading() turning false shows that the service has handled the reply. Checks on the tables
 * after a sent upload need the second step, because the counts are still there while the reply is
 * pending.
 */
#include "tests/services/stats/StatsTestSupport.h"

#include "services/stats/StatsDataFile.h"

using namespace statstest;

namespace {

class StatsUploadTest : public StatsFixture {
protected:
    // Visits of n hosts "hK.test".
    static void visit(StatsService* stats, int n, const char* prefix = "h")
    {
        // Numbering starts at 0 in each call, so visit(stats, 2) gives h0.test and h1.test, and a
        // second call with the same prefix raises their counts instead of adding hosts. Another
        // prefix gives new hosts.
        for (int i = 0; i < n; ++i)
            stats->addVisitedUrl(QStringLiteral("http://%1%2.test/").arg(QLatin1String(prefix)).arg(i), false, false);
    }
    bool waitUploads(int n)
    {
        // Counts from the start of the log, not from this call: the second upload of a test needs
        // waitUploads(2) unless the log was cleared.
        return pumpUntil([&] { return uploads().size() >= n; });
    }
    // Until the service has heard the outcome of its upload.
    static bool waitIdle(StatsService* stats)
    {
        return pumpUntil([&] { return !stats->isUploading(); });
    }
    static QMap<QString, QString> attributes(const QJsonObject& upload)
    {
        QMap<QString, QString> out;
        for (const QJsonValue& kv : upload.value("syncdata").toObject().value("ext_attr").toArray())
            out.insert(kv.toObject().value("key").toString(), kv.toObject().value("value").toString());
        return out;
    }
};

} // namespace

// Fifty visits are not enough by themselves: the last upload must also lie 300 seconds back. After
// a day a single count is enough.
TEST_F(StatsUploadTest, TheFiftiethVisitUploadsOnlyFiveMinutesOnAndTheFirstAfterADayAlways)
{
    ASSERT_TRUE(script({ { "/stat2", QJsonArray { ok() } } }));
    StatsService* stats = StatsService::instance();
    visit(stats, 50);
    pumpFor(0.2);
    EXPECT_TRUE(uploads().isEmpty());
    platform::Clock::advance(299);
    // The 51st visit comes at 299 seconds, one second short of the five minutes, so it still
    // waits.
    visit(stats, 1, "late");
    pumpFor(0.1);
    EXPECT_TRUE(uploads().isEmpty());
    platform::Clock::advance(1);
    visit(stats, 1, "due");
    ASSERT_TRUE(waitUploads(1));
    ASSERT_TRUE(waitIdle(stats));
    // Order 2 by default: the second address.
    EXPECT_EQ(uploads()[0].value("path").toString(), "/stat2?dataver=pb");
    // 50 hosts at the start, one at 299 seconds and one at 300 make 52 entries, the visit that set
    // off the upload included.
    EXPECT_EQ(uploads()[0].value("syncdata").toObject().value("br_f").toArray().size(), 52);
    EXPECT_TRUE(stats->data().visitedHosts.isEmpty());

    // A day on, the first visit (and the first label count) uploads.
    platform::Clock::advance(86400);
    // The table is empty again, so this one visit is far from fifty and the age of the last upload
    // alone lets it go.
    visit(stats, 1, "next");
    ASSERT_TRUE(waitUploads(2));
    ASSERT_TRUE(waitIdle(stats));
    platform::Clock::advance(86400);
    stats->countFunStates();
    ASSERT_TRUE(waitUploads(3));
}

TEST_F(StatsUploadTest, ThePeerReadsEveryTableOfTheUpload)
{
    StatsData data;
    // Equal to the start of the test clock, so the last upload counts as recent and
    // countFunStates() below does not start one by itself, which would make the explicit upload()
    // return false.
    data.lastUploadTime = 1700000000;
    data.customStats.insert("c", 1);
    data.visitedHosts.insert("h.test", 2);
    data.menuStats.insert("m", 3);
    data.extStats.insert("e", 4);
    data.proxyStats.insert("p", 5);
    // The parts of a key are a flag, a host and an access point. The third key lacks the last part
    // and yields no entry, which is why three browsers are expected below and not four.
    data.loadingStats.insert("loadstats:1:page.test:wifi", QString());
    data.loadingStats.insert("loadstats:0:zero.test:3g", QString());
    data.loadingStats.insert("loadstats:x:y", QString());
    // A counter's key is the loading key with a suffix: Counter becomes req_num 6, t1 becomes t1:7
    // and t2datalen becomes t2len:8. Suffixes without a counter read as 0.
    data.loadingCounters.insert("loadstats:1:page.test:wifiCounter", 6);
    data.loadingCounters.insert("loadstats:1:page.test:wifit1", 7);
    data.loadingCounters.insert("loadstats:1:page.test:wifit2datalen", 8);
    for (auto it = data.loadingStats.begin(); it != data.loadingStats.end(); ++it)
        *it = StatsDataFile::loadingSummary(data, it.key());
    // Saved before the first instance() call of the test, so the service starts with these tables.
    ASSERT_TRUE(StatsDataFile::save(dataFile(), data));
    UsDataService::instance()->model()->setCpParam(QStringLiteral("cp-1"));
    CSettingManager::instance()->updateIdentity([](ClientIdentity& id) { id.sn = QStringLiteral("SN-9"); });
    // This address already has a dataver parameter in other letter case, so it is used as it
    // stands; the plain addresses in the other tests get ?dataver=pb appended.
    pointStatsAt(url("/stat1"), url("/stats?DataVer=PB"));
    ASSERT_TRUE(script({ { "/stats", QJsonArray { ok() } } }));

    StatsService* stats = StatsService::instance();
    stats->countFunStates();
    ASSERT_TRUE(stats->upload());
    ASSERT_TRUE(waitUploads(1));
    const QJsonObject upload = uploads()[0];
    EXPECT_EQ(upload.value("path").toString(), "/stats?DataVer=PB");
    const QJsonObject message = upload.value("syncmsg").toObject();
    EXPECT_EQ(message.value("sn").toString(), "SN-9");
    EXPECT_EQ(message.value("zip_flag").toInt(), 0);
    EXPECT_EQ(message.value("enc_flag").toInt(), 0);
    // 2023-11-14 22:13:20 UTC, each part after the month plus one.
    EXPECT_EQ(message.value("sync_no").toString(), "2023" "11" "15" "23" "14" "21");
    const QJsonObject sync = upload.value("syncdata").toObject();
    EXPECT_EQ(sync.value("cp_param").toString(), "cp-1");
    QMap<QString, QJsonObject> browsers;
    for (const QJsonValue& b : sync.value("br_f").toArray())
        browsers.insert(b.toObject().value("req_url").toString(), b.toObject());
    ASSERT_EQ(browsers.size(), 3);
    EXPECT_EQ(browsers["h.test"].value("req_num").toInt(), 2);
    EXPECT_EQ(browsers["h.test"].value("url_type").toString(), "");
    EXPECT_EQ(browsers["page.test"].value("url_type").toString(), "loadstats");
    EXPECT_EQ(browsers["page.test"].value("req_num").toInt(), 6);
    // Flag 1 puts the proxy address into cl, while flag 0 leaves it empty for zero.test.
    EXPECT_EQ(browsers["page.test"].value("url_ext").toString(),
        "co:1;t0:0;t1:7;t2:0;t3:0;cl:proxy1.brisenda.net:8080;ap:wifi;t1len:0;t2len:8;t3len:0;");
    EXPECT_EQ(browsers["zero.test"].value("url_ext").toString(),
        "co:0;t0:0;t1:0;t2:0;t3:0;cl:;ap:3g;t1len:0;t2len:0;t3len:0;");
    EXPECT_EQ(sync.value("br_a").toArray().at(0).toObject().value("req_url").toString(), "m");
    EXPECT_EQ(sync.value("br_as").toArray().at(0).toObject().value("req_num").toInt(), 4);
    const QMap<QString, QString> attrs = attributes(upload);
    EXPECT_EQ(attrs.value("custom"), "c:1;");
    EXPECT_EQ(attrs.value("proxyreq"), "p:5;cl:proxy1.brisenda.net:8080;");
    // Neither label was in the saved tables; each reads 1 after the single countFunStates() call.
    EXPECT_EQ(attrs.value("scn_1"), "1");
    EXPECT_EQ(attrs.value("net_99"), "1");
}

TEST_F(StatsUploadTest, TheTimeStampAddsOneToEachPartAfterTheMonth)
{
    // 2025-12-31 23:59:59 UTC.
    platform::Clock::useTestClock(1000.0, 1767225599.0);
    ASSERT_TRUE(script({ { "/stat2", QJsonArray { ok() } } }));
    StatsService* stats = StatsService::instance();
    // The tables are empty, yet a direct upload() still sends.
    ASSERT_TRUE(stats->upload());
    ASSERT_TRUE(waitUploads(1));
    // The parts are raised without a carry: day 31 gives 32, hour 23 gives 24, minute and second
    // 59 give 60. Year and month stay as they are.
    EXPECT_EQ(uploads()[0].value("syncmsg").toObject().value("sync_no").toString(), "2025" "1232246060");
}

TEST_F(StatsUploadTest, ABodyOverTenKilobytesIsDroppedWithItsCounts)
{
    ASSERT_TRUE(script({ { "/stat2", QJsonArray { ok() } } }));
    StatsService* stats = StatsService::instance();
    // Each host name has at least 37 characters, so 400 of them take 14,800 bytes or more before
    // any other field is added.
    for (int i = 0; i < 400; ++i)
        stats->addVisitedUrl(QStringLiteral("http://a-rather-long-host-name-number-%1.test/").arg(i), false, false);
    // The fiftieth visit came before five minutes: nothing went yet.
    EXPECT_EQ(stats->data().visitedHosts.size(), 400);
    // True here does not mean that a request went out: the oversized body is discarded and the
    // call still succeeds.
    EXPECT_TRUE(stats->upload());
    pumpFor(0.2);
    EXPECT_TRUE(uploads().isEmpty());
    EXPECT_TRUE(stats->data().visitedHosts.isEmpty());
    // The file is rewritten too, so the dropped counts do not return on the next load. The upload
    // time is that of the test clock.
    EXPECT_EQ(readFile(dataFile()), "[StatsDataBegin]\r\nlastStatsUploadTime=1700000000\r\n[StatsDataEnd]\r\n");
}

TEST_F(StatsUploadTest, OrderThreeFallsBackOnceAndAFailureKeepsTheCounts)
{
    ASSERT_TRUE(script({ { "/stat1", QJsonArray { failure() } }, { "/stat2", QJsonArray { ok() } } }));
    setOrder(3);
    StatsService* stats = StatsService::instance();
    visit(stats, 2);
    ASSERT_TRUE(stats->upload());
    ASSERT_TRUE(waitUploads(2));
    ASSERT_TRUE(waitIdle(stats));
    // Gives a wrong third attempt time to reach the log before the exact count is checked.
    pumpFor(0.1);
    ASSERT_EQ(uploads().size(), 2);
    EXPECT_EQ(uploads()[0].value("path").toString(), "/stat1?dataver=pb");
    EXPECT_EQ(uploads()[1].value("path").toString(), "/stat2?dataver=pb");
    // The fallback carries the same two hosts, so the failure at the first address took nothing
    // out of the tables.
    EXPECT_EQ(uploads()[1].value("syncdata").toObject().value("br_f").toArray().size(), 2);
    EXPECT_TRUE(stats->data().visitedHosts.isEmpty());

    // Order 2 with its address failing: nothing is lost.
    ASSERT_TRUE(script({ { "/stat2", QJsonArray { failure() } } }));
    setOrder(2);
    // Without this the two earlier uploads would satisfy waitUploads(1) at once.
    peer.clearLog();
    visit(stats, 1, "kept");
    ASSERT_TRUE(stats->upload());
    ASSERT_TRUE(waitUploads(1));
    ASSERT_TRUE(waitIdle(stats));
    EXPECT_EQ(stats->data().visitedHosts.keys(), QStringList { "kept0.test" });
    EXPECT_TRUE(readFile(dataFile()).contains("url=kept0.test;cnt=1"));
    // Not even its first address failing makes order 3 lose them.
    ASSERT_TRUE(script({ { "/stat1", QJsonArray { failure() } }, { "/stat2", QJsonArray { failure() } } }));
    setOrder(3);
    ASSERT_TRUE(stats->upload());
    // One upload from order 2 is in the log already, so three means that both addresses were
    // tried. The idle check then waits for the second failure to be heard.
    ASSERT_TRUE(pumpUntil([&] { return uploads().size() >= 3 && !stats->isUploading(); }));
    EXPECT_EQ(stats->data().visitedHosts.keys(), QStringList { "kept0.test" });
}

// Only what the server took leaves the tables; one upload at a time.
TEST_F(StatsUploadTest, CountsMadeDuringAnUploadStay)
{
    // The delay keeps the upload pending while the next visits are counted.
    ASSERT_TRUE(script({ { "/stat1", QJsonArray { QJsonObject { { "delay", 0.3 }, { "body", "ok" } } } } }));
    setOrder(1);
    StatsService* stats = StatsService::instance();
    visit(stats, 2);
    ASSERT_TRUE(stats->upload());
    visit(stats, 1, "meanwhile");
    visit(stats, 1); // h0.test once more
    // Refused because the first upload is still waiting for its reply.
    EXPECT_FALSE(stats->upload());
    ASSERT_TRUE(waitIdle(stats));
    EXPECT_EQ(uploads().size(), 1);
    StatsTable expected;
    expected.insert("meanwhile0.test", 1);
    // h0.test went out with 1 and stood at 2 when the reply came, so 1 is left. h1.test had no
    // further visit and disappears.
    expected.insert("h0.test", 1);
    EXPECT_EQ(stats->data().visitedHosts, expected);
}
