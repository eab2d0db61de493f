/*
 * Runs UsDataService against a local server peer with scripted replies and follows each reply to
 * the places it should reach: stored files, settings, the engine side, the listener and the
 * queries that go out next. A test writes the server list and the script first and then calls
 * service(), because the service and its model are made on first use and read the files at that
 * point. queryNow() or checkResUpdate() queues requests, and settle() serves the main loop until
 * the expected outcomes are heard and nothing is left to send. The peer's log then shows what was
 * asked and in which order. The clock moves only when a test advances or resets it, so due times
 * can be hit to the second.
 */
#include "platform/core/Clock.h"
#include "services/proto/DownloadAdSet.h"
#include "services/usdata/NaviIconAddress.h"
#include "services/usdata/ServiceAgent.h"
#include "services/usdata/UsDataListener.h"
#include "services/usdata/UsDataModel.h"
#include "services/usdata/UsDataService.h"
#include "tests/services/ServicesTestSupport.h"
#include <gtest/gtest.h>

using namespace servicestest;

namespace {

// The wall time at the start of each test. List entries with ltt=1700000000 were therefore updated
// just now.
constexpr double kNow = 1700000000.0;

// Turns each call into a short text, so that one list comparison checks kind, number and order of
// the calls.
class RecordingUsListener : public UsDataListener {
public:
    // A null set is recorded as -1, which keeps it apart from an empty one.
    void onUsDataAdList(DownloadAdSet* set) override { events << QStringLiteral("ads %1").arg(set ? int(set->entries().size()) : -1); }
    void onUsDataSucceeded() override { events << QStringLiteral("succeeded"); }
    void onUsDataFailed() override { events << QStringLiteral("failed"); }
    void onUsDataSearchSite(SearchSite* site) override { events << QStringLiteral("search %1").arg(site->items.size()); }
    QStringList events;
};

// One resource of a reply with the usual flags: saved, neither zipped nor encrypted. Members of
// extra replace these, so { "save_flag", 0 } turns saving off.
QJsonObject item(const QString& name, const QString& info, const QJsonObject& extra)
{
    QJsonObject o { { "res_code", name }, { "sum_info", info }, { "recycle", 0 }, { "save_flag", 1 }, { "zip_flag", 0 }, { "enc_flag", 0 } };
    // insert() overwrites a key that is already there, which is what lets extra win over the
    // defaults.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// Names a message class and its fields for the peer to encode, so the tests hold no encoded bytes.
QJsonObject data(const char* cls, const QJsonObject& fields)
{
    return QJsonObject { { "data", QJsonObject { { "class", cls }, { "fields", fields } } } };
}

// The envelope part chooses how the reply is wrapped, for example encrypted or compressed, apart
// from its content.
QJsonObject usdataReply(const QJsonObject& usdata, const QJsonObject& envelope = {})
{
    return QJsonObject { { "usdata", usdata }, { "envelope", envelope } };
}

// Merges two objects, with b winning on equal keys. The first is taken by value, so the caller's
// object is not changed.
QJsonObject with(QJsonObject a, const QJsonObject& b)
{
    for (auto it = b.begin(); it != b.end(); ++it)
        a.insert(it.key(), it.value());
    return a;
}

// An array of pairs and not an object, because a JSON object would sort the keys and could not
// hold one twice.
QJsonArray kv(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    QJsonArray out;
    for (const auto& [k, v] : pairs)
        out.append(QJsonObject { { "key", k }, { "value", v } });
    return out;
}

// "key=value" of a decoded KeyValue list.
QStringList pairsOf(const QJsonValue& list)
{
    // Kept in the order of the list, since the tests also check where a pair stands.
    QStringList out;
    for (const auto& v : list.toArray())
        out << v.toObject()["key"].toString() + "=" + v.toObject()["value"].toString();
    return out;
}

// Fixture with the peer running. The service is a single instance, so each test has to end by
// destroying it, or the next one would start with its model and queue.
class UsDataServiceTest : public ServicesFixture {
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        platform::Clock::useTestClock(1000.0, kNow);
        // The query carries this information, and the first test looks for its imei in the
        // request.
        installMobileInfo();
    }
    void TearDown() override
    {
        // Looks for an existing service without making one. The listener belongs to the fixture
        // and must be taken off while both are still there.
        if (UsDataService* service = UsDataService::existingInstance())
            service->removeListener(&listener);
        // The service goes before the base fixture is taken down, so it does not outlive what it
        // was using.
        UsDataService::destroyInstance();
        platform::Clock::useRealClock();
        ServicesFixture::TearDown();
    }
    static QString usdata(const QString& name) { return UsDataModel::usdataDirectory() + name; }
    // A server list whose main entry is the peer's query path.
    void writeList(const QByteArray& blocks)
    {
        // Has to be called before the first service() of a test, because a model that exists has
        // already read its list.
        ASSERT_TRUE(writeFile(UsDataModel::usResListPath(), "[VersionBegin]\nver=8.0.0.1\n[VersionEnd]\n" + blocks));
    }
    // By default the entry was updated at kNow and has a cycle of a day, so a resource check does
    // not find it due as a whole. Items are passed as finished lines that each end in a line
    // break.
    QByteArray mainBlock(const QByteArray& items = {}, const char* extra = "cyc=86400;ltt=1700000000") const
    {
        return "[ServerResBegin]\ntype=0;url=" + url("/usquery.php").toUtf8() + ";" + extra + "\n" + items + "[ServerResEnd]\n";
    }
    UsDataService* service()
    {
        UsDataService* s = UsDataService::instance();
        // A test may call service() again: the first one does so in a loop and still expects each
        // event once.
        s->addListener(&listener);
        return s;
    }
    // Serves the main loop until the service is idle with n outcomes heard.
    bool settle(int outcomes)
    {
        // Hearing the outcomes is not enough, because a reply can queue more requests. The wait
        // therefore also asks for an idle sender and an empty queue.
        return pumpUntil([&] {
            // The pattern takes whole words, so "search 1" or "ads 1" do not count as outcomes.
            // More outcomes than asked for also end the wait, which is why the tests compare the
            // event list afterwards.
            return listener.events.filter(QRegularExpression("^(succeeded|failed)$")).size() >= outcomes
                && !UsDataService::existingInstance()->isSending() && UsDataService::existingInstance()->queuedRequests() == 0;
        });
    }
    QList<QJsonObject> queries() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : loggedRequests(peer)) {
            // Keeps the requests that carry a resource query and passes over anything else the
            // peer has logged.
            if (r.contains("marlo"))
                out << r;
        }
        return out;
    }

    RecordingUsListener listener;
};

} // namespace

// Sends the same main query with and without recording the time. The difference in the request is
// the pair null=null after the held resources, which is sent when the time is to be recorded.
TEST_F(UsDataServiceTest, MainQueryCarriesTheHeldResourcesThenTheMarkerPair)
{
    writeList(mainBlock("item=lp_navi;info=n1;cyc=100;ltt=5\nitem=sl_command;info=c1;cyc=100;ltt=5\n"));
    ASSERT_TRUE(writeFile(UsDataModel::usBaseInfoPath(), "[UsBaseInfoBegin]\nsn2=S2\nextParam=ext\ncpParam=cp\nstatsSwitch=1\n[UsBaseInfoEnd]\n"));
    // One scripted reply serves both runs, as the peer gives it again for the second query.
    ASSERT_TRUE(script(QJsonObject { { "/usquery.php", QJsonArray { usdataReply({}) } } }));
    for (bool recordTime : { true, false }) {
        SCOPED_TRACE(recordTime);
        // Log and events are emptied for each run, so that the counts below are those of one
        // query.
        peer.clearLog();
        listener.events.clear();
        service()->queryNow(recordTime);
        ASSERT_TRUE(settle(1));
        const QList<QJsonObject> logged = queries();
        ASSERT_EQ(logged.size(), 1);
        const QJsonObject marlo = logged[0]["marlo"].toObject();
        // Each held item goes out as its name with the info from the list, in list order. The
        // server can tell from this what is out of date.
        QStringList want { "lp_navi=n1", "sl_command=c1" };
        if (recordTime)
            want << "null=null";
        EXPECT_EQ(pairsOf(marlo["res_state"]), want);
        // The empty net_type is sent as well. The order is fixed, with sn2 from the identity file
        // at the end.
        EXPECT_EQ(pairsOf(marlo["key_value"]), (QStringList { "net_type=", "fc=0000", "sn2=S2" }));
        EXPECT_EQ(marlo["zip_capable"].toInt(), 1);
        EXPECT_EQ(marlo["pop_flag"].toInt(), 1);
        EXPECT_EQ(marlo["ext_param"].toString(), QStringLiteral("ext"));
        EXPECT_EQ(marlo["cp_param"].toString(), QStringLiteral("cp"));
        EXPECT_EQ(marlo["mobile_info"].toObject()["imei"].toString(), QStringLiteral("0123456789abcdef0123456789"));
        EXPECT_EQ(logged[0]["path"].toString(), QStringLiteral("/usquery.php"));
        EXPECT_EQ(listener.events, QStringList { "succeeded" });
    }
    // The record-time run wrote the update time.
    EXPECT_EQ(UsDataService::instance()->model()->readUpdateTime(), kNow);
}

// A main entry without items sends an empty list, without even the null=null pair, although the
// time is recorded. A secondary entry without items does send the pair, as the next test shows for
// /second.
TEST_F(UsDataServiceTest, MainEntryWithoutItemsSendsNoResources)
{
    writeList(mainBlock());
    ASSERT_TRUE(script(QJsonObject { { "/usquery.php", QJsonArray { usdataReply({}) } } }));
    service()->queryNow(true);
    ASSERT_TRUE(settle(1));
    ASSERT_EQ(queries().size(), 1);
    EXPECT_TRUE(queries()[0]["marlo"].toObject()["res_state"].toArray().isEmpty());
}

// One main reply with many kinds of items, a follow-up address and a new server, checked at each
// place it should change. The reply is also encrypted and compressed, so the whole way from the
// wire to the files is used.
TEST_F(UsDataServiceTest, OneReplyReachesFilesSettingsTheEngineAndTheNextServers)
{
    // An item the reply will remove. It has a file as well, so both the entry and the file can be
    // seen to go.
    writeList(mainBlock("item=gone_item;info=g;cyc=100;ltt=5\n"));
    ASSERT_TRUE(writeFile(usdata("gone_item"), "stored"));
    // The flag file exists beforehand, because a successful query has to remove it.
    ASSERT_TRUE(writeFile(UsDataModel::resInitFlagPath(), QByteArray()));
    // The info 00000000 asks for removal of "gone_item", and "../x" has a name that must not
    // become a file. "SL_AD_x" is in capitals to show that its kind is recognised whatever the
    // letter case. Items with save_flag 0 are applied but not kept as files.
    const QJsonArray items {
        item("lp_navi", "n2", with(data("Xhtml2", { { "ptext", "<p>navi</p>" }, { "ptitle", "Navi" } }),
                                   QJsonObject { { "zip_flag", 1 }, { "enc_flag", 1 } })),
        item("sl_vq_param", "p2", data("VqParam", { { "items", QJsonArray {
            QJsonObject { { "pname", "navi_icon_addr" }, { "pvalue", "http://icons.example/" } },
            QJsonObject { { "pname", "add_appstore" }, { "pvalue", "http://apps.example/" } },
            QJsonObject { { "pname", "csi_prefix" }, { "pvalue", "http://ads.example/" } },
            QJsonObject { { "pname", "csi_maxad" }, { "pvalue", "4" } },
            QJsonObject { { "pname", "passport" }, { "pvalue", "pp" } },
            QJsonObject { { "pname", "upload_order" }, { "pvalue", "11" } },
            QJsonObject { { "pname", "vq_accept_mark" }, { "pvalue", "mark" } } } } })),
        item("reslist", "r2", QJsonObject { { "save_flag", 0 }, { "data", QJsonObject { { "class", "ResList" }, { "fields", QJsonObject {
            { "items", QJsonArray { QJsonObject { { "us_name", "s" }, { "us_url", "{base}/second" }, { "recycle", 7200 }, { "req_list", "xq" } } } } } } } } }),
        item("sl_command", "c2", data("CmdDef", { { "items", QJsonArray {
            QJsonObject { { "cmd_name", "sync_favo" }, { "cmd_url", "http://favo.example/s" }, { "http_method", "POST" } } } } })),
        item("SL_AD_x", "a2", data("sl", { { "items", QJsonArray {
            QJsonObject { { "ad_name", "a" }, { "ad_url", "http://ad.example/" }, { "file_name", "f" }, { "ad_logo", "L" } } } } })),
        item("cp_set_param", "q2", QJsonObject { { "save_flag", 0 }, { "data", QJsonObject { { "class", "PubParamData" },
            { "fields", QJsonObject { { "items", QJsonArray { QJsonObject { { "code", "c" }, { "val", "v" } } } } } } } } }),
        item("gone_item", "00000000", {}),
        item("../x", "e", QJsonObject { { "data_text", "evil" } }),
    };
    // The main reply leads to two more queries: us_url_next names /follow, and the "reslist" item
    // adds /second as a server. Both answer with success, and /follow also sends an sn that must
    // not be taken.
    ASSERT_TRUE(script(QJsonObject {
        { "/usquery.php", QJsonArray { usdataReply(QJsonObject {
            { "items", items }, { "us_url_next", "{base}/follow" }, { "sn", "SN-1" }, { "dn", "DN-1" }, { "cp_param", "cp=1" },
            { "st_flag", 3 }, { "url_cmd", QJsonObject { { "method", "get" }, { "para1", "p" }, { "upload_url", "http://up.example/" } } },
            { "key_value", kv({ { "sn2", "S2" }, { "statistic_switch", "2" }, { "fl_internal", "x" } }) } }, QJsonObject { { "enc", "m9" }, { "gzip", true } }) } },
        { "/follow", QJsonArray { usdataReply(QJsonObject { { "sn", "OTHER" } }) } },
        { "/second", QJsonArray { usdataReply(QJsonObject { { "items", QJsonArray { item("sl_ad_two", "t", data("sl", { { "items", QJsonArray {
            QJsonObject { { "ad_name", "b" }, { "ad_url", "http://ad.example/b" }, { "file_name", "g" }, { "ad_logo", "M" } } } } })) } } }) } },
    }));
    service()->queryNow(true);
    // Three outcomes: the main query, the follow-up and the new server.
    ASSERT_TRUE(settle(3));
    EXPECT_EQ(listener.events, (QStringList { "succeeded", "succeeded", "succeeded" }));

    // Files.
    for (const char* name : { "lp_navi", "sl_vq_param", "sl_command", "SL_AD_x", "sl_ad_two" })
        EXPECT_TRUE(fileExists(usdata(name))) << name;
    // The first two were sent with save_flag 0, while the last one had a file that the reply
    // removed.
    for (const char* name : { "reslist", "cp_set_param", "gone_item" })
        EXPECT_FALSE(fileExists(usdata(name))) << name;
    EXPECT_FALSE(fileExists(UsDataModel::usdataDirectory() + "../x"));
    EXPECT_FALSE(fileExists(UsDataModel::resInitFlagPath()));
    const QByteArray baseInfo = readFile(UsDataModel::usBaseInfoPath());
    // Searched for as one run of lines, which also checks that they stand next to each other in
    // this order.
    EXPECT_TRUE(baseInfo.contains("\nsn=SN-1\nsn2=S2\ndn=DN-1\n")) << baseInfo.constData();
    EXPECT_TRUE(baseInfo.contains("\nstFlag=3\nurlCmdMethod=get\nurlCmdParam1=p\nurlCmdUploadUrl=http://up.example/\n"));
    // A statistic_switch of "2" turns the statistics off here, although statsSwitch=2 in the
    // identity file reads as on. An fl_internal that is no number is written as 0.
    EXPECT_TRUE(baseInfo.contains("\nflInternal=0\nstatsSwitch=0\n"));

    // Settings.
    CSettingManager* settings = CSettingManager::instance();
    EXPECT_EQ(settings->identity().sn, QStringLiteral("SN-1"));
    EXPECT_EQ(settings->identity().cpParam, QStringLiteral("cp=1"));
    EXPECT_EQ(settings->values().network.statisticsUploadOrder, 3);
    EXPECT_EQ(settings->values().network.acceptMark, QStringLiteral("mark"));
    EXPECT_EQ(settings->commandUrl(QStringLiteral("sync_favo")), QStringLiteral("http://favo.example/s"));
    EXPECT_EQ(naviIconServerAddress(), QStringLiteral("http://icons.example/"));
    // Passport is held by the model, unlike the values above, which come from the settings.
    EXPECT_EQ(UsDataService::instance()->model()->passport(), QStringLiteral("pp"));

    // The engine side.
    onEngine([] { });
    QStringList engine = receiver.events();
    // Sorted because the test checks which notices arrive and not their order.
    engine.sort();
    EXPECT_EQ(engine, (QStringList { "0 http://apps.example/ -", "3 SL_AD_x sl", "3 sl_ad_two sl", "4 gone_item -",
                          "5 http://ads.example/ -", "6 4 -", "7 cp_set_param PubParamData", "page ext:lp:lp_navi Navi" }));

    // The follow-up address and the new server, in that order, each once.
    const QList<QJsonObject> logged = queries();
    ASSERT_EQ(logged.size(), 3);
    EXPECT_EQ(logged[1]["path"].toString(), QStringLiteral("/follow"));
    // The follow-up address is no entry of the server list, so there are no held resources to
    // report.
    EXPECT_TRUE(logged[1]["marlo"].toObject()["res_state"].toArray().isEmpty());
    EXPECT_EQ(logged[2]["path"].toString(), QStringLiteral("/second"));
    // The new server has no items yet and sends just the marker pair.
    EXPECT_EQ(pairsOf(logged[2]["marlo"].toObject()["res_state"]), QStringList { "null=null" });
    // The req_list "xq" of the new server becomes req_xq1=0001, placed before sn2. The main query
    // carried no such pair, as its entry has no upload specification.
    EXPECT_EQ(pairsOf(logged[2]["marlo"].toObject()["key_value"]), (QStringList { "net_type=", "fc=0000", "req_xq1=0001", "sn2=S2" }));
    // A reply from another address leaves the identity alone.
    EXPECT_EQ(settings->identity().sn, QStringLiteral("SN-1"));
    // The new server is a secondary entry holding its own item.
    UsDataModel* model = UsDataService::instance()->model();
    const int second = model->findEntryByUrl(url("/second"));
    // The index is negative when no entry has the address, so it must be checked before it is
    // turned into a size_t.
    ASSERT_GE(second, 0);
    EXPECT_EQ(model->serverList()[size_t(second)]->type, 1);
    EXPECT_EQ(model->serverList()[size_t(second)]->cycle, 7200);
    ASSERT_EQ(model->serverList()[size_t(second)]->items.size(), 1u);
    EXPECT_EQ(model->serverList()[size_t(second)]->items[0]->name, QStringLiteral("sl_ad_two"));
}

// The address that answered decides where the items go, not the one that was asked. The target
// gets an entry of its own, and its reply may not change the identity, although the query began at
// the main address.
TEST_F(UsDataServiceTest, AfterARedirectTheItemsBelongToTheTarget)
{
    writeList(mainBlock());
    // The same kind of reply sent by the main address itself would set sn and sn2. Here both must
    // stay empty.
    ASSERT_TRUE(script(QJsonObject {
        { "/usquery.php", QJsonArray { QJsonObject { { "status", 302 }, { "headers", QJsonArray { QJsonArray { "Location", "/moved" } } } } } },
        { "/moved", QJsonArray { usdataReply(QJsonObject { { "sn", "NOT-TAKEN" },
            { "key_value", kv({ { "sn2", "NOT-TAKEN" } }) },
            { "items", QJsonArray { item("sl_command", "m", data("CmdDef", {})) , item("nlp_x", "i", QJsonObject { { "data_text", "bytes" } }) } } }) } },
    }));
    service()->queryNow(true);
    // The redirect and the reply from its target make one outcome between them.
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(listener.events, QStringList { "succeeded" });
    UsDataModel* model = UsDataService::instance()->model();
    EXPECT_TRUE(model->baseInfo().sn.isEmpty());
    EXPECT_TRUE(model->baseInfo().sn2.isEmpty());
    // If the items were put here, the main server would be told of resources it did not send.
    EXPECT_TRUE(model->mainEntry()->items.empty());
    const int moved = model->findEntryByUrl(url("/moved"));
    ASSERT_GE(moved, 0);
    // Type 1 marks a secondary entry. It was made by the reply, since the list file held the main
    // entry alone.
    EXPECT_EQ(model->serverList()[size_t(moved)]->type, 1);
    ASSERT_EQ(model->serverList()[size_t(moved)]->items.size(), 1u); // the empty CmdDef has no data
    EXPECT_EQ(model->serverList()[size_t(moved)]->items[0]->name, QStringLiteral("nlp_x"));
    // The list file holds the new entry.
    EXPECT_TRUE(readFile(UsDataModel::usResListPath()).contains("type=1;url=" + url("/moved").toUtf8() + ";cyc=86400"));
}

// Three ways to fail, each followed by a check that the queue moves on: an error status, a body
// that cannot be read and a request that is not sent at all.
TEST_F(UsDataServiceTest, FailuresAreHeardAndTheQueueGoesOn)
{
    // The secondary entries were last updated at 1 with a cycle of 10 seconds, so they are due at
    // any check. The main one is due a day after kNow.
    writeList(mainBlock() + "[ServerResBegin]\ntype=1;url=" + url("/other").toUtf8() + ";cyc=10;ltt=1\n[ServerResEnd]\n"
        + "[ServerResBegin]\ntype=1;url=" + url("/third").toUtf8() + ";cyc=10;ltt=1\n[ServerResEnd]\n");
    ASSERT_TRUE(script(QJsonObject {
        { "/usquery.php", QJsonArray { QJsonObject { { "status", 500 }, { "body", "down" } } } },
        { "/other", QJsonArray { QJsonObject { { "body", "not an envelope" } } } },
        { "/third", QJsonArray { usdataReply({}) } },
    }));
    UsDataService* s = service();
    s->queryNow(true);
    ASSERT_TRUE(settle(1));
    // Due resources of the secondary entries (and the main one, due as a whole).
    platform::Clock::advance(90000);
    // The 90000 seconds are more than the main cycle of 86400, so all three servers are queued by
    // this one call.
    s->checkResUpdate();
    // The count includes the failure heard before: 1 + 3 = 4.
    ASSERT_TRUE(settle(4));
    // The last one succeeds after two failures in the same queue, so a failure does not stop the
    // requests behind it.
    EXPECT_EQ(listener.events, (QStringList { "failed", "failed", "failed", "succeeded" }));
    QStringList paths;
    for (const QJsonObject& r : queries())
        paths << r["path"].toString();
    EXPECT_EQ(paths, (QStringList { "/usquery.php", "/usquery.php", "/other", "/third" }));
    // The failures wrote nothing: no update time, no marker removed.
    EXPECT_EQ(s->model()->readUpdateTime(), 0.0);

    // A request that cannot be sent is dropped with a failure, and the next goes out.
    listener.events.clear();
    peer.clearLog();
    // With server requests switched off the exchange cannot start, which is a different path from
    // a server that answers with an error.
    CSettingManager::instance()->updateNetwork([](NetworkSettings& n) { n.serverRequestsEnabled = false; });
    s->queryNow(false);
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(listener.events, QStringList { "failed" });
    // The listener heard a failure, yet nothing reached the peer.
    EXPECT_TRUE(queries().isEmpty());
}

// A resource check while an exchange runs (a page finished loading) leaves
// that exchange running: its reply is still applied and heard, and what the
// check queued goes out after it.
TEST_F(UsDataServiceTest, AResourceCheckDuringAnExchangeLeavesItRunning)
{
    // The paths also give the number of outcomes to wait for, since each query that is answered is
    // heard once.
    struct Case {
        const char* name;
        QByteArray secondEntry; // due at the check, or nothing
        QStringList paths;
    };
    // Last updated at 1 with a cycle of 10, so this server is due as soon as a check is allowed.
    const QByteArray due = "[ServerResBegin]\ntype=1;url=" + url("/other").toUtf8() + ";cyc=10;ltt=1\n[ServerResEnd]\n";
    for (const Case& c : { Case { "nothing due", {}, { "/usquery.php" } },
                           Case { "a second server due", due, { "/usquery.php", "/other" } } }) {
        SCOPED_TRACE(c.name);
        writeList(mainBlock() + c.secondEntry);
        // The main query's reply is held back a little, so that the check
        // surely comes while it runs.
        QJsonObject held = usdataReply(QJsonObject { { "items", QJsonArray { item("lp_dialog", "d1", QJsonObject { { "data_text", "kept" } }) } } });
        // The delay is real time in the peer and has nothing to do with the test clock.
        held.insert("delay", 0.2);
        ASSERT_TRUE(script(QJsonObject { { "/usquery.php", QJsonArray { held } }, { "/other", QJsonArray { usdataReply({}) } } }));
        UsDataService* s = service();
        s->queryNow(false);
        // The check below is meant to fall into a running exchange, so the test waits until the
        // service has begun to send.
        ASSERT_TRUE(pumpUntil([&] { return s->isSending(); }));
        // Checks are ignored during the first 30 seconds of the service. Without this step the
        // check would do nothing, and the test would prove nothing.
        platform::Clock::advance(30);
        s->checkResUpdate();
        ASSERT_TRUE(settle(int(c.paths.size())));
        EXPECT_EQ(listener.events.size(), c.paths.size());
        // Filtering leaves the list unchanged only if each event is a success, so a cancelled
        // exchange would show up here.
        EXPECT_EQ(listener.events.filter(QStringLiteral("succeeded")), listener.events);
        QStringList paths;
        for (const QJsonObject& r : queries())
            paths << r["path"].toString();
        // The order matters in the second case: /other goes out after the main query and does not
        // replace it.
        EXPECT_EQ(paths, c.paths);
        QByteArray stored;
        // Proves that the reply was not just heard but also stored, with the check falling in the
        // middle.
        EXPECT_TRUE(s->model()->loadResource(QStringLiteral("lp_dialog"), stored));
        EXPECT_EQ(stored, "kept");
        // The next case starts with a fresh service and log.
        s->removeListener(&listener);
        // The next case writes another list file, and only a new model reads it.
        UsDataService::destroyInstance();
        listener.events.clear();
        peer.clearLog();
        // Left in place, this file would let the second case pass without its own reply being
        // stored.
        QFile::remove(usdata("lp_dialog"));
    }
}

// Steps the clock to just before and exactly onto each limit: 30 seconds after the service is made
// and 600 seconds after the last check that ran.
TEST_F(UsDataServiceTest, ResourceChecksAreSpacedAndSurviveAClockSetBack)
{
    // The main entry is not due as a whole; one item is due, one is not.
    writeList(mainBlock("item=due;info=d;cyc=10;ltt=1699999000\nitem=later;info=l;cyc=100000;ltt=1700000000\n",
        "cyc=500;ltt=1700000000"));
    ASSERT_TRUE(script(QJsonObject { { "/usquery.php", QJsonArray { usdataReply({}) } } }));
    UsDataService* s = service();
    // Returns the number of queries since the start of the test, not those of this step. A result
    // equal to the one before means that the check asked for nothing.
    const auto checkAfter = [&](double seconds) {
        platform::Clock::advance(seconds);
        s->checkResUpdate();
        pumpUntil([&] { return !s->isSending() && s->queuedRequests() == 0; });
        // Serves the loop a little longer, so that a query that should not have been sent has time
        // to reach the log.
        pumpFor(0.05);
        return queries().size();
    };
    // 29 seconds are one too few. The refused check does not restart the wait, so a single second
    // more is enough.
    EXPECT_EQ(checkAfter(29), 0);
    EXPECT_EQ(checkAfter(1), 1); // 30 s after creation
    ASSERT_TRUE(settle(1));
    // The entry was updated 30 seconds ago with a cycle of 500, so it is not due. Only the item
    // past its own cycle is named, and without the marker pair.
    EXPECT_EQ(pairsOf(queries()[0]["marlo"].toObject()["res_state"]), QStringList { "due=d" });
    EXPECT_EQ(checkAfter(599), 1);
    // By now 630 seconds have passed since kNow, more than the entry's cycle of 500, so all its
    // items go out with the marker pair.
    EXPECT_EQ(checkAfter(1), 2); // 600 s after the last check: the entry is due as a whole
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(pairsOf(queries()[1]["marlo"].toObject()["res_state"]), (QStringList { "due=d", "later=l", "null=null" }));
    // The clock goes back: only the reference time moves.
    platform::Clock::useTestClock(5000.0, kNow - 100000);
    // The time of the last check now lies ahead of the clock. This call sends nothing and makes
    // the present time the new reference.
    EXPECT_EQ(checkAfter(0), 2);
    EXPECT_EQ(checkAfter(599), 2);
    // 600 seconds after that new reference the checks run again, although the times in the list
    // are still ahead of the clock. Without the reset they would have been held up for more than a
    // day.
    EXPECT_EQ(checkAfter(1), 3);
}

// One reply with items that each follow a rule of their own. The checks look at the items held
// afterwards, the files, the listener and the engine side.
TEST_F(UsDataServiceTest, ItemRules)
{
    // "sl_old" is not mentioned in the reply and must stay, while "init" is removed by its first
    // item there.
    writeList(mainBlock("item=init;info=i;cyc=100;ltt=5\nitem=sl_old;info=o;cyc=100;ltt=5\n"));
    ASSERT_TRUE(writeFile(usdata("sl_old"), "kept"));
    // A file that happens to be called "init" is not the item's data, so removing the item must
    // leave it.
    ASSERT_TRUE(writeFile(usdata("init"), "not a resource"));
    ASSERT_TRUE(script(QJsonObject { { "/usquery.php", QJsonArray { usdataReply(QJsonObject { { "items", QJsonArray {
        item("init", "00000000", {}),                                           // no notice, no file removed
        item("init", "fresh", {}),                                              // ignored outside the shipped reply
        item("app_store", "as", QJsonObject { { "save_flag", 0 }, { "app_store", QJsonObject { { "status", 1 }, { "url", "http://apps.example/" } } } }),
        item("un_apps", "u", QJsonObject { { "save_flag", 0 }, { "data", QJsonObject { { "class", "UnMessages" }, { "fields", QJsonObject {
            { "msg", QJsonArray { QJsonObject { { "type", 1 }, { "body", "x" } } } } } } } } }),
        item("sl_vq_param", "v", QJsonObject { { "save_flag", 0 }, { "data", QJsonObject { { "class", "VqParam" }, { "fields", QJsonObject {
            { "items", QJsonArray { QJsonObject { { "pname", "csi_maxad" }, { "pvalue", "9" } } } } } } } } }),
        item("sl_start_search", "s", data("SearchSite", { { "items", QJsonArray { QJsonObject { { "lkname", "e" }, { "lkurl", "http://e/" }, { "lkdata", "" } } } } })),
        item("umsl_download_ad", "d", data("NewDownloadAd", { { "items", QJsonArray { QJsonObject { { "page", QJsonObject { { "ptext", "ad" } } } } } } })),
        item("bad;name", "x", QJsonObject { { "data_text", "y" } }),
        item("sl_info", "a;b", QJsonObject { { "data_text", "z" } }),
        item("broken", "b", QJsonObject { { "enc_flag", 1 }, { "res_data", "not the m9 form" } }),
    } } }) } } }));
    service()->queryNow(false);
    ASSERT_TRUE(settle(1));
    // Search sites and download ads are handed over while the items are worked through, in the
    // order of the reply. The outcome comes last, when the items have been dealt with.
    EXPECT_EQ(listener.events, (QStringList { "search 1", "ads 1", "succeeded" }));
    UsDataModel* model = UsDataService::instance()->model();
    QStringList held;
    for (const auto& i : model->mainEntry()->items)
        held << i->name + "=" + i->info;
    // "bad;name" and "broken" are not recorded. "sl_info" is, but with an empty info, because the
    // semicolon in "a;b" would break a line of the list file.
    EXPECT_EQ(held, (QStringList { "sl_old=o", "app_store=as", "un_apps=u", "sl_vq_param=v", "sl_start_search=s", "umsl_download_ad=d", "sl_info=" }));
    EXPECT_TRUE(fileExists(usdata("init")));
    // "app_store" and the messages are stored whatever the save flag says.
    EXPECT_TRUE(fileExists(usdata("app_store")));
    EXPECT_TRUE(fileExists(usdata("un_apps")));
    // The save flag is 0, so the item is recorded without a file. An item in the list is therefore
    // no proof that its file exists.
    EXPECT_FALSE(fileExists(usdata("sl_vq_param")));
    // The data is marked as encrypted but cannot be decrypted, so neither a file nor an entry
    // results.
    EXPECT_FALSE(fileExists(usdata("broken")));
    // Lets notices on their way to the engine side arrive first. The removal of "init" must not be
    // among them.
    onEngine([] { });
    // No stored "sl_vq_param": its data alone applies nothing.
    EXPECT_EQ(receiver.events(), (QStringList { "1  ResAppStore", "2  UnMessages" }));
}

// Loads a complete server reply from a file as if the main server had sent it, once for an
// existing installation and once for a new one.
TEST_F(UsDataServiceTest, ShippedDefaultReplyIsRecordedUnderTheMainEntry)
{
    writeList(mainBlock());
    UsDataService* s = service();
    EXPECT_FALSE(s->loadDefaultHome(true)); // none ships
    // The peer builds the bytes, so the file has the same wrapped form as a real reply. The
    // follow-up address is there to be queued and is not contacted in this test.
    const QByteArray reply = peerReplyBody(usdataReply(QJsonObject {
        { "sn", "NOT-TAKEN" }, { "key_value", kv({ { "sn2", "DEF-SN2" } }) }, { "us_url_next", "http://127.0.0.1:9/never" },
        { "items", QJsonArray { item("init", "i0", {}), item("lp_navi", "n0", data("Xhtml2", { { "ptext", "p" }, { "ptitle", "T" } })) } } },
        QJsonObject { { "enc", "xor" } }));
    ASSERT_FALSE(reply.isEmpty());
    ASSERT_TRUE(writeFile(usdata("vqm_def_home.dat"), reply));
    // The order matters: "init" is recorded for a new installation and skipped otherwise, so the
    // run without it has to come first.
    for (bool newInstall : { false, true }) {
        SCOPED_TRACE(newInstall);
        // The second run must create the flag itself and the first must leave it absent, so both
        // start without it.
        removeFile(UsDataModel::resInitFlagPath());
        ASSERT_TRUE(s->loadDefaultHome(newInstall));
        QStringList held;
        for (const auto& i : s->model()->mainEntry()->items)
            held << i->name;
        EXPECT_EQ(held, newInstall ? (QStringList { "init", "lp_navi" }) : QStringList { "lp_navi" });
        EXPECT_EQ(s->model()->resInitFlagExists(), newInstall);
        // The time is set back on purpose: 85800 is 86400 - 600, so with an interval of a day the
        // first update is due 600 seconds later.
        EXPECT_EQ(s->model()->readUpdateTime(), kNow - 85800);
    }
    // The reply carries both, but sn is left alone while sn2 is taken over.
    EXPECT_TRUE(s->model()->baseInfo().sn.isEmpty());
    EXPECT_EQ(s->model()->baseInfo().sn2, QStringLiteral("DEF-SN2"));
    EXPECT_TRUE(fileExists(usdata("lp_navi")));
    // Loading sends nothing. Each of the two runs has queued one follow-up address, which makes
    // the two waiting requests counted below.
    EXPECT_FALSE(s->isSending());
    // The follow-up waits for the first query.
    EXPECT_EQ(s->queuedRequests(), 2u);
}

// Turns an upload specification into request pairs. Some names give a fixed value, others are
// looked up in the app center's files.
TEST_F(UsDataServiceTest, UploadPairsFromTheSpecificationAndTheAppCenterFiles)
{
    // Four traps in one file: a key in capitals that does not match, the value that should be
    // found, an empty value and a second "yz" that comes too late.
    ASSERT_TRUE(writeFile(appCenterDirectory() + "AppsList", "YZ=caps\nyz=1,2,3\nhz=\nyz=later\n"));
    // Two lines, because the value of "tp" is the last one.
    ASSERT_TRUE(writeFile(appCenterDirectory() + "AppIconIds", "first\nlast\n"));
    UsQueryRequest request;
    // Names are trimmed and compared in lower case, so " XQ " works. The empty part between two
    // commas and the unknown name add no pair.
    UsDataService::collectUploadPairs(QStringLiteral(" XQ ,as,,yz,hz,tp,unknown"), request);
    QStringList pairs;
    // Keys and values are two lists of equal length, matched by position.
    for (int i = 0; i < request.extraKeys.size(); ++i)
        pairs << request.extraKeys[i] + "=" + request.extraValues[i];
    EXPECT_EQ(pairs, (QStringList { "req_xq1=0001", "as=0001", "yz=1,2,3", "hz=", "tp=last" }));
    removeFile(appCenterDirectory() + "AppsList");
    removeFile(appCenterDirectory() + "AppIconIds");
    UsQueryRequest none;
    UsDataService::collectUploadPairs(QStringLiteral("yz,tp"), none);
    // Missing files do not drop the pairs: both names are still sent, each with an empty value.
    EXPECT_EQ(none.extraValues, (QStringList { "", "" }));
}

// The agent is how other code asks for a check without knowing the service. It must lead to the
// same query as a direct call.
TEST_F(UsDataServiceTest, ServiceAgentAsksForTheCheck)
{
    writeList(mainBlock("item=due;info=d;cyc=10;ltt=1\n", "cyc=500;ltt=1700000000"));
    ASSERT_TRUE(script(QJsonObject { { "/usquery.php", QJsonArray { usdataReply({}) } } }));
    // Makes the service before the 30 seconds are stepped over, as they are counted from its
    // creation.
    service();
    std::shared_ptr<ServiceAgent> agent = ServiceAgent::standardServiceAgent();
    // Asking twice gives the same object, so the users share one agent.
    EXPECT_EQ(ServiceAgent::standardServiceAgent(), agent);
    // Exactly the shortest wait after creation, so the one due item is asked for at once.
    platform::Clock::advance(30);
    agent->checkResUpdate();
    ASSERT_TRUE(settle(1));
    EXPECT_EQ(queries().size(), 1);
}
