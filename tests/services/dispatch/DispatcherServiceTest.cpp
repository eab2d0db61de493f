/*
 * Checks the dispatch exchange from the request bytes to the settings that a reply changes. A
 * typical test points the dispatch addresses at the local peer with usePeer(), scripts the peer's
 * replies by path, and calls run(), which sends and serves the main loop until an outcome arrives.
 * It then looks at the listener's events, the network settings and the requests the peer logged.
 * The service, the server addresses and the settings manager are shared instances, so the fixture
 * resets or destroys them around each test. Parsing and address-file tests call their functions
 * directly, without a request.
 */
#include "services/dispatch/DispatchMessages.h"
#include "services/dispatch/DispatcherListener.h"
#include "services/dispatch/DispatcherService.h"
#include "services/dispatch/ServerAddr.h"
#include "services/usdata/UsDataModel.h"
#include "services/usdata/UsDataService.h"
#include "tests/services/ServicesTestSupport.h"
#include <gtest/gtest.h>

using namespace servicestest;

namespace {

// Keeps the outcomes as words in order of arrival, so one comparison checks both which came and
// how many.
class RecordingDispatchListener : public DispatcherListener {
public:
    void onDispatchSucceeded() override { events << QStringLiteral("succeeded"); }
    void onDispatchFailed() override { events << QStringLiteral("failed"); }
    QStringList events;
};

// Describes one reply for the peer. The pairs go in as an array of two-element arrays, because a
// JSON object would sort the keys and drop repeats. A cut of zero or more shortens the body to
// that many bytes; the default leaves it whole.
QJsonObject records(std::initializer_list<std::pair<const char*, const char*>> pairs, int cut = -1)
{
    QJsonArray list;
    for (const auto& [k, v] : pairs)
        list.append(QJsonArray { k, v });
    QJsonObject reply { { "dispatch", list } };
    if (cut >= 0)
        reply.insert("cut", cut);
    return reply;
}

class DispatcherTest : public ServicesFixture {
protected:
    void SetUp() override
    {
        ServicesFixture::SetUp();
        // Forgets addresses read under an earlier test's data root, so that this test's own file
        // or the defaults count.
        ServerAddr::reset();
    }
    void TearDown() override
    {
        // The pointer is null in tests that never called service(). Otherwise the listener, a
        // member of this fixture, must be taken off before it is destroyed.
        if (s_service)
            s_service->removeListener(&listener);
        // Both services go before the base class tears down, because that destroys the settings
        // manager and clears the data root.
        DispatcherService::destroyInstance();
        UsDataService::destroyInstance();
        ServerAddr::reset();
        s_service = nullptr;
        ServicesFixture::TearDown();
    }
    void writeServerAddr(const QByteArray& text) { ASSERT_TRUE(writeFile(settingDirectory() + "ServerAddr.ini", text)); }
    // Dispatch addresses on the peer.
    void usePeer(const char* p1 = "/d1", const char* p2 = "/d2", const char* p3 = "/d3", const QByteArray& extra = {})
    {
        // Call this before the addresses are first used after a reset. The extra lines go in ahead
        // of the end marker, as a section without that marker is ignored as a whole.
        writeServerAddr("[ServerAddrBegin]\r\nMainDispAddr=" + url(p1).toUtf8() + "\r\nSubDispAddr1=" + url(p2).toUtf8()
            + "\r\nSubDispAddr2=" + url(p3).toUtf8() + "\r\n" + extra + "[ServerAddrEnd]\r\n");
    }
    DispatcherService* service()
    {
        s_service = DispatcherService::instance();
        // run() comes through here each time, so a test with two runs adds the same listener
        // twice. ReplyValuesReachTheSettings still expects one event per run, so a repeated add
        // must not double the notifications.
        s_service->addListener(&listener);
        return s_service;
    }
    bool run()
    {
        // Counting from the events already there lets a test run twice without clearing the list.
        // The wait also needs the service to be idle, so that the next send() starts a new request
        // and isn't absorbed by the running one.
        const int before = listener.events.size();
        if (!service()->send())
            return false;
        return pumpUntil([&] { return listener.events.size() > before && !s_service->isSending(); });
    }
    QList<QJsonObject> dispatches() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& r : loggedRequests(peer)) {
            if (r.contains("assign"))
                out << r;
        }
        return out;
    }
    const NetworkSettings& network() const { return CSettingManager::instance()->values().network; }

    RecordingDispatchListener listener;
    // Set by service(), so code that reads it directly needs an earlier service() or run().
    DispatcherService* s_service = nullptr;
};

} // namespace

TEST_F(DispatcherTest, AssignRequestBytes)
{
    // The serial has each character that must be escaped inside a quoted attribute: & becomes
    // &amp;, < becomes &lt;, > becomes &gt; and the quote becomes &quot;. The two screen sizes are
    // joined as 768x1024.
    CSettingManager::instance()->updateIdentity([](ClientIdentity& id) {
        id.sn = QStringLiteral("a&b<c>\"d");
        id.dn = QStringLiteral("DN");
        id.imei = QStringLiteral("IMEI");
        id.screenWidth = 768;
        id.screenHeight = 1024;
        id.buildStamp = QStringLiteral("2026122616");
        id.newserver = QStringLiteral("ns");
    });
    EXPECT_EQ(buildAssignRequest(CSettingManager::instance()),
        QByteArray("<assign sn=\"a&amp;b&lt;c&gt;&quot;d\" version=\"1.0.0.102\" platform=\"brisenda\" m_bid=\"999\" "
                   "m_pfid=\"43\" m_bseq=\"2026122616\" m_ss=\"768x1024\" m_imei=\"IMEI\" m_dn=\"DN\" useragent=\"iPhone4.x\" "
                   "netname=\"others\" nettype=\"proxy\" prd=\"Brisenda\" lang=\"zh-cn\" btype=\"VQ\" bmode=\"WWW\" pver=\"3.1\" "
                   "newserver=\"ns\" last_server=\"\" reassign=\"false\" />"));
    // Without a settings manager the attributes all stay, in the same order, and only the fixed
    // ones keep a value. The screen size is then empty, not 0x0.
    EXPECT_EQ(buildAssignRequest(nullptr),
        QByteArray("<assign sn=\"\" version=\"\" platform=\"brisenda\" m_bid=\"\" m_pfid=\"\" m_bseq=\"\" m_ss=\"\" m_imei=\"\" "
                   "m_dn=\"\" useragent=\"\" netname=\"others\" nettype=\"proxy\" prd=\"\" lang=\"\" btype=\"\" bmode=\"\" "
                   "pver=\"\" newserver=\"\" last_server=\"\" reassign=\"false\" />"));

    // On the wire, as the peer reads it.
    usePeer();
    ASSERT_TRUE(script(QJsonObject { { "/d1", QJsonArray { records({ { "us_srv_url", "http://us.example/q" } }) } } }));
    ASSERT_TRUE(run());
    const QList<QJsonObject> sent = dispatches();
    ASSERT_EQ(sent.size(), 1);
    // The expected bytes are built after the reply was applied, so a reply must leave the identity
    // values used here unchanged.
    EXPECT_EQ(sent[0]["body"].toString().toUtf8(), buildAssignRequest(CSettingManager::instance()));
    const QJsonArray attributes = sent[0]["assign"].toArray();
    ASSERT_EQ(attributes.size(), 20);
    EXPECT_EQ(attributes[0].toArray()[0].toString(), QStringLiteral("sn"));
    EXPECT_EQ(attributes[19].toArray()[0].toString(), QStringLiteral("reassign"));
    EXPECT_EQ(listener.events, QStringList { "succeeded" });
    EXPECT_EQ(UsDataService::instance()->model()->mainEntry()->url, QStringLiteral("http://us.example/q"));
}

TEST_F(DispatcherTest, ReplyRecords)
{
    // A record is a two-byte length, high byte first, and the key, then the same for the value.
    // Keys are lowered, so KEY and key share one entry and the later value wins. The length FFFF
    // reads as -1 and gives an empty value.
    const QByteArray body = QByteArray::fromHex("0003") + "KEY" + QByteArray::fromHex("0002") + "v1" // upper-case key
        + QByteArray::fromHex("0000") + QByteArray::fromHex("0001") + "x"                               // empty key: dropped
        + QByteArray::fromHex("0003") + "key" + QByteArray::fromHex("0002") + "v2"                      // replaces
        + QByteArray::fromHex("0001") + "n" + QByteArray::fromHex("FFFF")                               // negative: nothing
        + QByteArray::fromHex("0004") + "cut" + QByteArray::fromHex("0010") + "ab";                     // runs past the end
    const QHash<QString, QString> values = parseDispatchReply(body);
    EXPECT_EQ(values.size(), 3);
    EXPECT_EQ(values.value("key"), QStringLiteral("v2"));
    EXPECT_EQ(values.value("n"), QString());
    // value() gives an empty string for an absent key too, so only contains() shows that the entry
    // was kept.
    EXPECT_TRUE(values.contains("n"));
    // "cut" took 4 bytes: "cut" and the first byte of the value's length;
    // that length (0x1061) then takes the one byte left.
    EXPECT_EQ(values.value(QString::fromLatin1(QByteArray("cut") + char(0x00))), QStringLiteral("b"));
    // One byte is too short for even the first length.
    EXPECT_TRUE(parseDispatchReply(QByteArray::fromHex("00")).isEmpty());
}

TEST_F(DispatcherTest, RefreshIntervalTakesOnlyTheAllowedRange)
{
    usePeer();
    const struct {
        const char* value;
        int want;
    } cases[] = { { "3599", 86400 }, { "3600", 3600 }, { "604800", 604800 }, { "604801", 86400 }, { "x", 86400 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Starts from a value that no case expects. Without this, "x" would pass by merely keeping
        // the 86400 left by the case before it.
        CSettingManager::instance()->updateNetwork([](NetworkSettings& n) { n.CD_Recycle = 1; });
        ASSERT_TRUE(script(QJsonObject { { "/d1", QJsonArray { records({ { "CD_RECYCLE", c.value }, { "us_srv_url", "http://us.example/" } }) } } }));
        ASSERT_TRUE(run());
        EXPECT_EQ(network().CD_Recycle, c.want);
    }
}

TEST_F(DispatcherTest, ReplyValuesReachTheSettings)
{
    usePeer();
    const struct {
        const char* name;
        QJsonObject reply;
        const char* upload;
        const char* proxy;
        const char* foxy;
        bool useFoxy, tzip, timeStat;
        // A missing or ftp user-data address makes the outcome "failed", yet the other values of
        // that reply are still applied.
        const char* outcome;
    } cases[] = {
        { "all values", records({ { "upload_srv_url", "HTTP://up.example/u" }, { "vqproxy_addr", "p.example:80" }, { "assign", "f.example:80" },
              { "use_foxy_server", "1" }, { "enable_tzip", "0" }, { "enable_time_stat", "1" }, { "us_srv_url", "http://us.example/" } }),
          "HTTP://up.example/u", "p.example:80", "f.example:80", true, false, true, "succeeded" },
        { "no scheme, defaults of the switches, no user-data server", records({ { "upload_srv_url", "up.example/u" }, { "use_foxy_server", "0" } }),
          "http://up.example/u", "p.example:80", "f.example:80", false, true, false, "failed" },
        { "https kept; control characters refused", records({ { "upload_srv_url", "https://up.example/" }, { "vqproxy_addr", "evil\r\nX: y" },
              { "assign", "bad\x01" }, { "us_srv_url", "ftp://us.example/" } }),
          "https://up.example/", "p.example:80", "f.example:80", false, true, false, "failed" },
    };
    // The order of the cases matters, as they share one settings manager. The second reply has no
    // proxy addresses and the third has refused ones, so both expect those set by the first. The
    // switches don't carry over: when absent, foxy and time statistics go to false and tzip to
    // true.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listener.events.clear();
        ASSERT_TRUE(script(QJsonObject { { "/d1", QJsonArray { c.reply } } }));
        ASSERT_TRUE(run());
        EXPECT_EQ(listener.events, QStringList { c.outcome });
        EXPECT_TRUE(network().addressesAssigned);
        EXPECT_EQ(network().uploadServerUrl, QString::fromLatin1(c.upload));
        EXPECT_EQ(network().VqproxyAddr, QString::fromLatin1(c.proxy));
        EXPECT_EQ(network().ZaviZideruZivi, QString::fromLatin1(c.foxy));
        EXPECT_EQ(network().useFoxyServer, c.useFoxy);
        EXPECT_EQ(network().compressedTransfer, c.tzip);
        EXPECT_EQ(network().timingStatistics, c.timeStat);
    }
    // Every pair is kept in the server values.
    EXPECT_EQ(CSettingManager::instance()->identity().dispatcherValues.value("us_srv_url"), QStringLiteral("ftp://us.example/"));
    // The proxy and foxy addresses are the ones saved to "setting.ini".
    EXPECT_TRUE(readFile(configDirectory() + "setting.ini").contains("f.example:80"));
}

TEST_F(DispatcherTest, ServerAddrOverridesWin)
{
    // The spaces around the name and the value are trimmed. A FoxyServer line also turns the foxy
    // server on, though the reply says 0.
    usePeer("/d1", "/d2", "/d3", "VqProxy  =  own.proxy:8080  \r\nFoxyServer=own.foxy:9090\r\n");
    ASSERT_TRUE(script(QJsonObject { { "/d1", QJsonArray { records({ { "vqproxy_addr", "p.example:80" }, { "assign", "f.example:80" },
        { "use_foxy_server", "0" }, { "us_srv_url", "http://us.example/" } }) } } }));
    ASSERT_TRUE(run());
    EXPECT_EQ(network().VqproxyAddr, QStringLiteral("own.proxy:8080"));
    EXPECT_EQ(network().ZaviZideruZivi, QStringLiteral("own.foxy:9090"));
    EXPECT_TRUE(network().useFoxyServer);
}

TEST_F(DispatcherTest, ServerAddrFile)
{
    const struct {
        const char* name;
        QByteArray file;
        const char* main;
        const char* spare1;
        const char* stat1;
        const char* proxy;
    } cases[] = {
        { "no file", QByteArray(), "http://dispatch.brisenda.net:80", "http://dispatch2.brisenda.net:80",
          "https://stat.brisenda.net:443/?dataver=pb", "" },
        { "no end marker", "[ServerAddrBegin]\r\nMainDispAddr=http://x/\r\nVqProxy=p\r\n", "http://dispatch.brisenda.net:80",
          "http://dispatch2.brisenda.net:80", "https://stat.brisenda.net:443/?dataver=pb", "" },
        { "empty value keeps the default", "before\r\n[ServerAddrBegin]\r\nMainDispAddr=\r\nSubDispAddr1=http://s/\r\nVqProxy = p \r\n[ServerAddrEnd]\r\n",
          "http://dispatch.brisenda.net:80", "http://s/", "https://stat.brisenda.net:443/?dataver=pb", "p" },
        { "LF-only lines", "[ServerAddrBegin]\nMainDispAddr=http://m/\nStatAddr1=https://st/\n[ServerAddrEnd]\n", "http://m/",
          "http://dispatch2.brisenda.net:80", "https://st/", "" },
    };
    // An empty file text stands for no file at all. The old file is removed and the addresses are
    // reset in each round, or values from the previous case would remain.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        removeFile(settingDirectory() + "ServerAddr.ini");
        if (!c.file.isEmpty())
            writeServerAddr(c.file);
        ServerAddr::reset();
        const ServerAddr& a = ServerAddr::instance();
        EXPECT_EQ(a.mainDispatchAddress, QString::fromLatin1(c.main));
        EXPECT_EQ(a.spareDispatchAddress1, QString::fromLatin1(c.spare1));
        EXPECT_EQ(a.statisticsAddress1, QString::fromLatin1(c.stat1));
        // No case sets this address, so it keeps its default beside whatever else the file
        // changes.
        EXPECT_EQ(a.statisticsAddress2, QStringLiteral("http://stat.brisenda.net:80/?dataver=pb"));
        EXPECT_EQ(a.proxyOverride, QString::fromLatin1(c.proxy));
    }
}

TEST_F(DispatcherTest, ThreeFailingAddressesGiveOneFailure)
{
    usePeer();
    const QJsonArray failing { QJsonObject { { "status", 500 } } };
    ASSERT_TRUE(script(QJsonObject { { "/d1", failing }, { "/d2", QJsonArray { QJsonObject { { "status", 404 } } } }, { "/d3", failing } }));
    ASSERT_TRUE(run());
    // run() stops at the first event; this extra time would let a second failure show up.
    pumpFor(0.1);
    EXPECT_EQ(listener.events, QStringList { "failed" });
    QStringList paths;
    for (const QJsonObject& r : dispatches())
        paths << r["path"].toString();
    EXPECT_EQ(paths, (QStringList { "/d1", "/d2", "/d3" }));
    // After all three have failed, the next send starts again from the first address.
    EXPECT_EQ(s_service->addressIndex(), 0);

    // A reply leaves the index at the address that answered.
    ASSERT_TRUE(script(QJsonObject { { "/d1", failing }, { "/d2", QJsonArray { records({ { "us_srv_url", "http://us.example/" } }) } } }));
    listener.events.clear();
    ASSERT_TRUE(run());
    EXPECT_EQ(listener.events, QStringList { "succeeded" });
    EXPECT_EQ(s_service->addressIndex(), 1);
}

TEST_F(DispatcherTest, CutRecordAndMissingUserDataServer)
{
    usePeer();
    // The last record is cut inside its value: read as far as it goes.
    ASSERT_TRUE(script(QJsonObject { { "/d1", QJsonArray { records({ { "vqproxy_addr", "p.example:80" }, { "us_srv_url", "http://us.example/q" } }, 53) } } }));
    ASSERT_TRUE(run());
    EXPECT_EQ(network().VqproxyAddr, QStringLiteral("p.example:80"));
    EXPECT_EQ(listener.events, QStringList { "succeeded" });
    EXPECT_EQ(UsDataService::instance()->model()->mainEntry()->url, QStringLiteral("http://us.e"));
}

TEST_F(DispatcherTest, SendWhileRunningSendsNothing)
{
    usePeer("/slow?pieces=3&delay=0.05");
    DispatcherService* s = service();
    ASSERT_TRUE(s->send());
    // The loop isn't served between the two calls, so the first request is still open. The second
    // call reports true all the same, and the single logged request shows that it sent nothing.
    EXPECT_TRUE(s->send());
    ASSERT_TRUE(pumpUntil([&] { return !listener.events.isEmpty(); }));
    EXPECT_EQ(dispatches().size(), 1);
    // A body that is no reply: applied as nothing, no user-data server.
    EXPECT_EQ(listener.events, QStringList { "failed" });
}

TEST_F(DispatcherTest, UpgradeServerGoesToTheSink)
{
    usePeer();
    QStringList got;
    // The sink is called for a refused address too: the javascript address arrives as an empty
    // string and the interval "x" as 0, hence the entry " 0" with its leading space.
    service()->setUpgradeServerSink([&](const QString& address, int interval) { got << QStringLiteral("%1 %2").arg(address).arg(interval); });
    // The two replies are used up in order, one for each run. Neither names a user-data server,
    // but run() accepts either outcome.
    ASSERT_TRUE(script(QJsonObject { { "/d1", QJsonArray {
        records({ { "upd_svr_url", "http://up.example/check" }, { "upd_interval", "12" } }),
        records({ { "upd_svr_url", "javascript:alert(1)" }, { "upd_interval", "x" } }) } } }));
    ASSERT_TRUE(run());
    ASSERT_TRUE(run());
    EXPECT_EQ(got, (QStringList { "http://up.example/check 12", " 0" }));
}
