/*
 * Checks how StatsService collects its counters in tables, how StatsDataFile turns those tables
 * into text and back, and how StatsAgent and StatsController start and end the service. A service
 * loads the data file when it starts; ending it saves the tables and removes the markers of the
 * session. Calling destroyInstance() alone leaves the markers behind, which is how the tests play
 * a process that broke off. The next instance then works on the same files, as a new process
 * would.
 */
#include "tests/services/stats/StatsTestSupport.h"

#include "browser/services/StatsController.h"
#include "services/stats/StatsAgent.h"
#include "services/stats/StatsDataFile.h"

using namespace statstest;

namespace {

class StatsServiceTest : public StatsFixture { };

// Builds an expected table from literals. insert() replaces, so a key listed twice keeps its last
// value and the two are not added up.
StatsTable table(std::initializer_list<std::pair<const char*, int>> entries)
{
    StatsTable out;
    for (const auto& [key, value] : entries)
        out.insert(QString::fromLatin1(key), value);
    return out;
}

} // namespace

TEST_F(StatsServiceTest, AVisitCountsTheHostAndTheSettingsInForce)
{
    StatsService* stats = StatsService::instance();
    stats->data(); // started: no file, no markers
    const StatsTable before = stats->data().funStateStats;
    EXPECT_TRUE(before.isEmpty());
    stats->addVisitedUrl(QStringLiteral("http://www.a%2Dz.test/x?y"), true, true);
    stats->addVisitedUrl(QStringLiteral("http://www.a-z.test/other"), false, false);
    EXPECT_EQ(stats->data().visitedHosts.keys(), QStringList { "www.a-z.test" });
    EXPECT_EQ(stats->data().visitedHosts.value("www.a-z.test"), 2);
    // Layout 1 with the proxy mode off (as after start-up), classic skin, no full screen, portrait, "others".
    EXPECT_EQ(stats->data().funStateStats, table({ { "scn_1", 2 }, { "scn_3", 2 }, { "skn_0", 2 }, { "fsc_0", 2 },
        { "net_99", 2 }, { "site_1", 1 }, { "site_2", 1 }, { "rdm_1", 1 } }));
    EXPECT_EQ(stats->visitCount(), 2);

    // Internal and host-less addresses count nothing, not even the labels.
    for (const char* page : { "ext:startpage", "about:blank", "file:///x.html", "" })
        stats->addVisitedUrl(QString::fromLatin1(page), false, false);
    EXPECT_EQ(stats->visitCount(), 2);
    EXPECT_EQ(stats->data().funStateStats.value("site_2"), 1);
    EXPECT_EQ(stats->data().funStateStats.value("scn_1"), 2);

    // countFunStates() adds the settings labels without a visit and reads the settings at that
    // moment, so the changed values begin new labels at 1.
    CSettingManager::instance()->setValue(1, QStringLiteral("2"));
    CSettingManager::instance()->setValue(2, QStringLiteral("night"));
    stats->countFunStates();
    EXPECT_EQ(stats->data().funStateStats.value("scn_0"), 1);
    EXPECT_EQ(stats->data().funStateStats.value("scn_4"), 1);
    EXPECT_EQ(stats->data().funStateStats.value("skn_2"), 1);
    CSettingManager::instance()->setValue(44, QStringLiteral("1"));
    stats->countFunStates();
    EXPECT_EQ(stats->data().funStateStats.value("scn_6"), 1);
}

TEST_F(StatsServiceTest, SwitchedOffNothingIsCountedButTheCrashLabels)
{
    // Leaves a marker and drops the service without ending it, so that the next instance starts as
    // after a crash. Its crash labels are counted at the start even though the switch is off by
    // then.
    StatsService::instance()->setCrashFlag(StatsService::RunMarker, true);
    StatsService::destroyInstance(); // not ended: the marker stays
    UsDataService::instance()->model()->setStatsSwitch(false);
    StatsService* stats = StatsService::instance();
    EXPECT_EQ(stats->data().funStateStats.value("col_2"), 1);
    stats->addVisitedUrl(QStringLiteral("http://a.test/"), false, false);
    stats->countFunStates();
    EXPECT_TRUE(stats->data().visitedHosts.isEmpty());
    EXPECT_EQ(stats->data().funStateStats.size(), 2); // col_2 and col_1
    // With the switch off upload() sends nothing and returns false, but it still empties the
    // tables and writes a file that holds only the time. The crash labels are therefore gone as
    // well.
    EXPECT_FALSE(stats->upload());
    EXPECT_TRUE(stats->data().funStateStats.isEmpty());
    EXPECT_EQ(readFile(dataFile()), "[StatsDataBegin]\r\nlastStatsUploadTime=1700000000\r\n[StatsDataEnd]\r\n");
    EXPECT_TRUE(uploads().isEmpty());
}

// The file as its format gives it, byte for byte, and read back as sets.
TEST_F(StatsServiceTest, TheDataFileHoldsEveryTableAndReadsBack)
{
    StatsData data;
    // The fraction is cut off and not rounded: 1700000123.9 is written as 1700000123.
    data.lastUploadTime = 1700000123.9;
    data.customStats = table({ { "c", 1 } });
    data.visitedHosts = table({ { "h.test", 2 } });
    data.loadingStats.insert("loadstats:1:h.test:wifi", QString());
    // A loading counter's key is the key of its loading entry plus a suffix such as Counter, t0 or
    // t3datalen. The summary gathers the counters by these names and writes 0 for those without an
    // entry, here t1 to t3 and two of the lengths.
    data.loadingCounters = table({ { "loadstats:1:h.test:wifiCounter", 3 }, { "loadstats:1:h.test:wifit0", 4 },
        { "loadstats:1:h.test:wifit3datalen", -5 } });
    data.proxyStats = table({ { "p", 6 } });
    data.menuStats = table({ { "m", 7 } });
    data.funStateStats = table({ { "scn_1", 8 } });
    data.extStats = table({ { "e", 9 } });
    data.loadingStats["loadstats:1:h.test:wifi"] = StatsDataFile::loadingSummary(data, "loadstats:1:h.test:wifi");
    const QByteArray expected = "[StatsDataBegin]\r\n"
                                "lastStatsUploadTime=1700000123\r\n"
                                "custom=c:1;\r\n"
                                "url=h.test;cnt=2\r\n"
                                "Loading=loadstats:1:h.test:wifi;Count:3;t0:4;t1:0;t2:0;t3:0;t1datalen:0;t2datalen:0;t3datalen:-5\r\n"
                                "KeyProxy=p:6;\r\n"
                                "KeyMenu=m:7;\r\n"
                                "KeyFunState=scn_1:8;\r\n"
                                "KeyExtStats=e:9;\r\n"
                                "[StatsDataEnd]\r\n";
    EXPECT_EQ(StatsDataFile::format(data), expected);

    // Read back: the same tables; duplicates in a counter line add up, a
    // loading line of other than nine items and "custom" after line 2 are dropped.
    const QByteArray text = "junk\r\n[StatsDataBegin]\r\nlastStatsUploadTime = 1700000123\r\n"
                            "url=h.test;cnt=2\r\ncustom=late:1;\r\nurl= b.test ; cnt = 4 ;x\r\n"
                            "Loading=loadstats:1:h.test:wifi;Count:3;t0:4;t1:0;t2:0;t3:0;t1datalen:0;t2datalen:0;t3datalen:-5\r\n"
                            "Loading=loadstats:2;Count:3\r\nLoading=other:1:a:b;Count:1;t0:1;t1:1;t2:1;t3:1;t1datalen:1;t2datalen:1;t3datalen:1\r\n"
                            "KeyFunState=scn_1:8;scn_1:2;bad;:3;x:y;\r\n[StatsDataEnd]\r\n";
    // The text before the begin line is skipped and spaces around names and numbers are trimmed.
    // The line starting with other:1:a:b has nine items like a valid one, but is dropped because
    // its key does not begin with loadstats.
    StatsData read;
    ASSERT_TRUE(StatsDataFile::parse(text, read));
    EXPECT_EQ(read.lastUploadTime, 1700000123);
    EXPECT_EQ(read.visitedHosts, table({ { "h.test", 2 }, { "b.test", 4 } }));
    EXPECT_TRUE(read.customStats.isEmpty());
    EXPECT_EQ(read.loadingStats.keys(), QStringList { "loadstats:1:h.test:wifi" });
    EXPECT_EQ(read.loadingCounters.value("loadstats:1:h.test:wifit3datalen"), -5);
    // Traced through the line: 8 + 2 = 10 for scn_1; "bad" has no colon and ":3" has no name, so
    // both are dropped; "x:y" keeps its name and gets 0, since y is not a number.
    EXPECT_EQ(read.funStateStats, table({ { "scn_1", 10 }, { "x", 0 } }));
    // Without the end line parse() returns false, so a file that was only partly written is told
    // apart from a complete one.
    StatsData cut;
    EXPECT_FALSE(StatsDataFile::parse("[StatsDataBegin]\r\nlastStatsUploadTime=5\r\n", cut));

    // The service's own save and load keep the tables.
    ASSERT_TRUE(StatsDataFile::save(dataFile(), data));
    StatsService* stats = StatsService::instance();
    EXPECT_EQ(stats->data().visitedHosts, data.visitedHosts);
    EXPECT_EQ(stats->data().customStats, data.customStats);
    EXPECT_EQ(stats->data().proxyStats, data.proxyStats);
    EXPECT_EQ(stats->data().menuStats, data.menuStats);
    EXPECT_EQ(stats->data().extStats, data.extStats);
    EXPECT_EQ(stats->data().loadingCounters.value("loadstats:1:h.test:wifiCounter"), 3);
    // The file has no line for the number of visits; after loading it follows from the url lines,
    // here the single host with cnt=2.
    EXPECT_EQ(stats->visitCount(), 2);
}

// Crash labels count only after a run that did not end: a clean end removes
// the markers of the running session.
TEST_F(StatsServiceTest, CrashLabelsComeOnlyAfterAnUncleanEnd)
{
    StatsAgent& agent = StatsAgent::standardStatsAgent();
    agent.startService();
    EXPECT_TRUE(StatsService::instance()->data().funStateStats.isEmpty());
    EXPECT_TRUE(markerExists(StatsService::RunMarker));
    EXPECT_TRUE(markerExists(StatsService::ZoomMarker));
    EXPECT_FALSE(markerExists(StatsService::AdaptMarker));
    agent.endService();
    EXPECT_FALSE(agent.isRunning());
    EXPECT_FALSE(markerExists(StatsService::RunMarker));

    agent.startService();
    EXPECT_TRUE(StatsService::instance()->data().funStateStats.isEmpty());
    // The process ends without ending the service.
    StatsService::destroyInstance();
    // A second session that breaks off, now with one more marker. The start after it finds what
    // both left behind, yet counts each label once.
    StatsService::instance()->setCrashFlag(StatsService::PluginMarker, true);
    StatsService::destroyInstance();
    agent.startService();
    EXPECT_EQ(StatsService::instance()->data().funStateStats, table({ { "col_1", 1 }, { "col_2", 1 }, { "col_4", 1 } }));
    // The start uses up the markers it finds. If this one stayed, the following start would count
    // the same crash again.
    EXPECT_FALSE(markerExists(StatsService::PluginMarker));
    agent.endService();
}

// The "Stats" controller: nothing before "Global.launch"; background ends
// the service, foreground starts it again; its end ends the service.
TEST_F(StatsServiceTest, TheStatsControllerDrivesTheServiceAfterLaunch)
{
    StatsController controller;
    controller.handleMessage(CommandMessage("Stats.FunState"));
    EXPECT_EQ(StatsService::existingInstance(), nullptr);
    StatsAgent::standardStatsAgent().startService();
    // Even with the service running the message counts nothing, so it is the controller that holds
    // messages back until the launch, and not the absence of a service.
    controller.handleMessage(CommandMessage("Stats.FunState"));
    EXPECT_TRUE(StatsService::instance()->data().funStateStats.isEmpty());

    controller.handleMessage(CommandMessage("Global.launch"));
    controller.handleMessage(CommandMessage("Stats.FunState"));
    EXPECT_EQ(StatsService::instance()->data().funStateStats.value("fsc_0"), 1);
    controller.handleMessage(CommandMessage("Rezud.enterBack"));
    EXPECT_EQ(StatsService::existingInstance(), nullptr);
    EXPECT_TRUE(readFile(dataFile()).contains("KeyFunState="));
    controller.handleMessage(CommandMessage("Rezud.enterFore"));
    ASSERT_NE(StatsService::existingInstance(), nullptr);
    // The value 1 comes from the file saved on going to the background: returning to the
    // foreground loads the old tables and does not count the settings again.
    EXPECT_EQ(StatsService::existingInstance()->data().funStateStats.value("fsc_0"), 1);
}
