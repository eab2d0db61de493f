/*
 * Writes user data files into the test folders, then makes a UsDataModel on them and compares what
 * it loaded with what the files said. The model reads its files while it is constructed, so a test
 * has to put the files in place first and make a new model for each case. No server peer is
 * started, and the test clock stands at kNow, which is why defaulted times come out as 1700000000.
 * Some results are read from CSettingManager, a single instance that outlives the model and so
 * carries values from one case to the next. The writers of the two text formats are also checked
 * byte by byte, because their output has to be readable by the same code later.
 */
#include "platform/core/Clock.h"
#include "services/proto/ResourceMessages.h"
#include "services/usdata/UsBaseInfoFile.h"
#include "services/usdata/UsDataModel.h"
#include "services/usdata/UsResListFile.h"
#include "tests/services/ServicesTestSupport.h"
#include "tests/services/proto/VqProtoPeer.h"
#include <gtest/gtest.h>

#include <QDir>

using namespace servicestest;

namespace {

// The wall-clock time of the tests. A list entry with ltt=0 gets this value, which is the
// 1700000000 in the expected strings.
constexpr double kNow = 1700000000.0;

// Fixture for tests that need folders and settings but no exchange with a server.
class UsDataModelTest : public ServicesFixture {
protected:
    // Tells the base fixture to leave the server peer out, since no test here sends a request.
    bool startPeer() const override { return false; }
    void SetUp() override
    {
        ServicesFixture::SetUp();
        // The second argument is the wall time that file dates and due checks are measured
        // against. It must be set before a model is made, because loading already fills in missing
        // dates.
        platform::Clock::useTestClock(1000.0, kNow);
    }
    void TearDown() override
    {
        // The clock is shared by the whole process, so the real one is put back before the next
        // test can see it.
        platform::Clock::useRealClock();
        ServicesFixture::TearDown();
    }
    // The name is appended directly, so this relies on usdataDirectory() ending in a separator.
    static QString usdata(const QString& name) { return UsDataModel::usdataDirectory() + name; }
    // A failed ASSERT leaves this helper but not the test that called it, so the test goes on and
    // reports its own mismatches as well.
    void writeBaseInfo(const QByteArray& bytes) { ASSERT_TRUE(writeFile(UsDataModel::usBaseInfoPath(), bytes)); }
    void writeResList(const QByteArray& bytes) { ASSERT_TRUE(writeFile(UsDataModel::usResListPath(), bytes)); }
};

const QByteArray kVersion = "[VersionBegin]\nver=8.0.0.1\n[VersionEnd]\n";

} // namespace

// An identity block counts when both markers are there. Without the end marker sn stays empty
// although the file says sn=abc, and statsSwitch is true. In a complete block a missing
// statsSwitch line gives false instead, so leaving the line out is not the same as having no valid
// file.
TEST_F(UsDataModelTest, IdentityFileIsReadOnlyWithBothMarkers)
{
    // Expected values per file. Blanks around key and value are trimmed, a line without a key is
    // skipped, the later of two equal keys wins, any non-zero statsSwitch such as 2 reads as true,
    // and a stFlag that is no number reads as 0.
    const struct {
        const char* name;
        QByteArray file;
        const char* sn;
        bool statsSwitch;
        int stFlag;
    } cases[] = {
        { "no end marker", "[UsBaseInfoBegin]\nsn=abc\nstatsSwitch=1\n", "", true, 0 },
        { "no statsSwitch line", "[UsBaseInfoBegin]\nsn=abc\nstFlag=7\n[UsBaseInfoEnd]\n", "abc", false, 7 },
        { "blanks and a key-less line", "junk\n[UsBaseInfoBegin]\n  sn  =  abc  \n=def\nstatsSwitch=1\n[UsBaseInfoEnd]\n", "abc",
          true, 0 },
        { "CR LF lines, a later key wins", "[UsBaseInfoBegin]\r\nsn=one\r\nsn=two\r\nstatsSwitch=2\r\nstFlag=x\r\n[UsBaseInfoEnd]\r\n",
          "two", true, 0 },
    };
    // The order of the cases matters: the check after the loop expects the settings to hold the sn
    // of the last one, "two".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBaseInfo(c.file);
        // Made inside the loop because the file just written is read by the constructor.
        UsDataModel model;
        EXPECT_EQ(model.baseInfo().sn, QString::fromLatin1(c.sn));
        EXPECT_EQ(model.baseInfo().statsSwitch, c.statsSwitch);
        EXPECT_EQ(model.baseInfo().stFlag, c.stFlag);
    }
    // sn reaches the client identity of the settings.
    EXPECT_EQ(CSettingManager::instance()->identity().sn, QStringLiteral("two"));
}

// Fixes the order and spelling of each line the identity writer puts out, with flags written as 1
// or 0.
TEST_F(UsDataModelTest, IdentityFileBytes)
{
    // The two values lie on either side of a limit: 1799 is written as 0, while 1800 is written as
    // it is.
    for (int flInternal : { 1799, 1800 }) {
        SCOPED_TRACE(flInternal);
        UsBaseInfo info;
        info.sn = QStringLiteral("S1");
        info.sn2 = QStringLiteral("S2");
        info.dn = QStringLiteral("D");
        // A value may itself hold an equals sign. It is written without any escaping, as
        // extParam=e=1.
        info.extParam = QStringLiteral("e=1");
        info.cpParam = QStringLiteral("cp");
        info.stFlag = -3;
        info.urlCmdMethod = QStringLiteral("get");
        info.urlCmdParam1 = QStringLiteral("p1");
        info.urlCmdUploadUrl = QStringLiteral("http://u/");
        info.flInternal = flInternal;
        info.flCloseFlag = true;
        info.statsSwitch = false;
        const QByteArray want = "[UsBaseInfoBegin]\nsn=S1\nsn2=S2\ndn=D\nextParam=e=1\ncpParam=cp\nstFlag=-3\n"
                                "urlCmdMethod=get\nurlCmdParam1=p1\nurlCmdUploadUrl=http://u/\nflCloseFlag=1\nflInternal="
            + QByteArray(flInternal == 1800 ? "1800" : "0") + "\nstatsSwitch=0\n[UsBaseInfoEnd]\n";
        EXPECT_EQ(UsBaseInfoFile::format(info), want);
    }
}

// Each case turns one list file into strings that are easy to compare. A file of the wrong version
// leaves one default main entry with the standard query address. A usable block is kept even when
// no main entry is among them, so the second case ends with a single entry of type 1.
TEST_F(UsDataModelTest, ServerListFileEdgeCases)
{
    const struct {
        const char* name;
        QByteArray file;
        // Type 5 is held as 1. A cycle of 0 becomes 86400 for an entry, and an item without cyc
        // gets 10800.
        QStringList entries; // "type url cycle lastUpdate upload [item info cycle lastUpdate]..."
    } cases[] = {
        { "version differs", "[VersionBegin]\nver=8.0.0.2\n[VersionEnd]\n[ServerResBegin]\ntype=1;url=http://a/;cyc=5;ltt=6\n[ServerResEnd]\n",
          { "0 http://us.brisenda.net/usquery.php 86400 1700000000 " } },
        { "four parts, cycle and time defaulted; three parts ignored",
          kVersion + "[ServerResBegin]\ntype=5;url=http://a/;cyc=0;ltt=0\nitem=x;info=y;cyc=9\n[ServerResEnd]\n",
          { "1 http://a/ 86400 1700000000 " } },
        { "item without cyc; count does not limit the items",
          kVersion + "[ServerResBegin]\ntype=0;url=http://m/;cyc=100;ltt=1.5;upload=xq,as;count=1\n"
                     "item=a;info=i1;ltt=2;x=y\nitem=b;info=i2;cyc=7;ltt=3.25\n[ServerResEnd]\n",
          { "0 http://m/ 100 1.5 xq,as [a i1 10800 2] [b i2 7 3.25]" } },
        { "a block cut short is dropped, the one before it stays",
          kVersion + "[ServerResBegin]\ntype=0;url=http://m/;cyc=100;ltt=5\n[ServerResEnd]\n"
                     "[ServerResBegin]\ntype=1;url=http://s/;cyc=100;ltt=5\n",
          { "0 http://m/ 100 5 " } },
        { "CR LF lines, blanks around keys",
          kVersion + "[ServerResBegin]\r\n type = 1 ; url = http://s/ ;cyc=60;ltt=8\r\n[ServerResEnd]\r\n",
          { "1 http://s/ 60 8 " } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeResList(c.file);
        UsDataModel model;
        QStringList got;
        for (const auto& e : model.serverList()) {
            // Twelve significant digits keep 1700000000 from being printed as 1.7e+09 and still
            // show 1.5 in short form. An empty upload specification leaves the blank at the end of
            // the line, hence the trailing blanks in the expected strings.
            QString line = QStringLiteral("%1 %2 %3 %4 %5").arg(e->type).arg(e->url).arg(e->cycle).arg(e->lastUpdate, 0, 'g', 12).arg(e->uploadSpec);
            for (const auto& i : e->items)
                line += QStringLiteral(" [%1 %2 %3 %4]").arg(i->name, i->info).arg(i->cycle).arg(i->lastUpdate, 0, 'g', 12);
            got << line;
        }
        EXPECT_EQ(got, c.entries);
    }
}

// Checks the exact bytes of the list writer and then a round trip through the reader. Times are
// written with two decimals, so a time can change slightly on its first way through the file.
TEST_F(UsDataModelTest, ServerListFileBytes)
{
    UsServerList list;
    // No cycle is given here, so the entry keeps its initial 86400, as the expected text shows.
    list.push_back(std::make_unique<UsServerRes>(0, QStringLiteral("http://m/q.php"), 1.5));
    list.back()->uploadSpec = QStringLiteral("xq,yz");
    // The third decimal is there to show the rounding: 1234567.126 is written as 1234567.13.
    list.back()->items.push_back(std::make_unique<UsResItem>(QStringLiteral("lp_navi"), QStringLiteral("00ab"), 10800, 1234567.126));
    list.push_back(std::make_unique<UsServerRes>(1, QStringLiteral("http://s/"), 2.0));
    list.back()->cycle = 3600;
    // The count part is worked out from the items, 1 and 0 here, and an empty upload specification
    // is still written as "upload=".
    EXPECT_EQ(UsResListFile::format(list),
        QByteArray("[VersionBegin]\nver=8.0.0.1\n[VersionEnd]\n"
                   "[ServerResBegin]\ntype=0;url=http://m/q.php;cyc=86400;ltt=1.50;upload=xq,yz;count=1\n"
                   "item=lp_navi;info=00ab;cyc=10800;ltt=1234567.13\n[ServerResEnd]\n"
                   "[ServerResBegin]\ntype=1;url=http://s/;cyc=3600;ltt=2.00;upload=;count=0\n[ServerResEnd]\n"));
    // What the model writes it reads back.
    ASSERT_TRUE(UsResListFile::write(UsDataModel::usResListPath(), list));
    UsServerList back;
    // The last argument is the time for entries without one. Both entries carry their own, so it
    // does not show in the result.
    ASSERT_TRUE(UsResListFile::read(UsDataModel::usResListPath(), back, kNow));
    ASSERT_EQ(back.size(), 2u);
    // The rounded time comes back, not the .126 that was put in.
    EXPECT_EQ(back[0]->items[0]->lastUpdate, 1234567.13);
    EXPECT_EQ(back[1]->cycle, 3600);
}

// Covers the small file that holds the time of the last update and the rule that compares it with
// the interval from the settings.
TEST_F(UsDataModelTest, UpdateTimeFileAndTheDueRule)
{
    UsDataModel model;
    // With no file the time reads as 0, and an update is then due at once.
    EXPECT_EQ(model.readUpdateTime(), 0.0);
    EXPECT_TRUE(model.isUpdateDue());
    ASSERT_TRUE(model.writeUpdateTime(1.5));
    // The text is the time with six decimals followed by ".0". The reader has to cope with that
    // second point and still return 1.5.
    EXPECT_EQ(readFile(UsDataModel::updateTimePath()), QByteArray("1.500000.0"));
    EXPECT_EQ(model.readUpdateTime(), 1.5);

    // An update is due once the elapsed time reaches the interval, equality included. Intervals
    // from 3600 to 604800 are used as they are and others count as 86400: so 3599 is not yet due
    // after 3600 seconds, but 604801 is due after 86400.
    const struct {
        int interval;  // held by the settings
        double elapsed;
        bool due;
    } cases[] = {
        { 3600, 3600, true }, { 3599, 3600, false },           // 3599 counts as 86400
        { 604800, 86400, false }, { 604801, 86400, true },     // 604801 counts as 86400
        { 86400, -86400, true },                                // the clock went back
        { 86400, 86399, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interval);
        CSettingManager::instance()->updateNetwork([&](NetworkSettings& n) { n.CD_Recycle = c.interval; });
        // The stored time is moved instead of the clock. With elapsed = -86400 it lies a day ahead
        // of now, which counts as due so that a clock set back cannot hold updates up.
        ASSERT_TRUE(model.writeUpdateTime(kNow - c.elapsed));
        EXPECT_EQ(model.isUpdateDue(), c.due);
    }
}

// Saves a resource, opens the stored bytes with a separate tool and then with the model. The
// separate tool matters, because a mistake made the same way in both directions would pass a plain
// round trip.
TEST_F(UsDataModelTest, ResourcesAreStoredScrambledAndReadBackThroughTheDecoder)
{
    UsDataModel model;
    // The data ends in two control bytes, so the stored form has to carry more than plain text.
    const QByteArray data("resource bytes \x01\x02", 17);
    ASSERT_TRUE(model.saveResource(QStringLiteral("sl_command"), data));
    // The file is the scrambler's form, as the protocol's own tool opens it.
    const QByteArray stored = readFile(usdata("sl_command"));
    // The tool takes its input as hex on the command line, which keeps the scrambled bytes intact
    // on the way.
    EXPECT_EQ(vqProtoHex({ "xor-decode", QString::fromLatin1(stored.toHex()) }), data);
    QByteArray back;
    ASSERT_TRUE(model.loadResource(QStringLiteral("sl_command"), back));
    EXPECT_EQ(back, data);
    // Help pages go to the help folder.
    ASSERT_TRUE(model.saveResource(QStringLiteral("lp_error"), data));
    // saveResource chooses the folder by the name, so "lp_error" lands in the help folder and not
    // beside "sl_command".
    EXPECT_TRUE(fileExists(UsDataModel::helpDirectory() + "lp_error"));
    // Empty data, names that are not plain file names, files that do not decode.
    EXPECT_FALSE(model.saveResource(QStringLiteral("x"), QByteArray()));
    // Both kinds of slash and the two dot names would lead out of the folder or name a folder, and
    // a line break would split a line of the list file. Saving and loading refuse them alike.
    for (const char* name : { "../x", ".", "..", "a/b", "a\\b", "a\nb" }) {
        EXPECT_FALSE(model.saveResource(QString::fromLatin1(name), data)) << name;
        EXPECT_FALSE(model.loadResource(QString::fromLatin1(name), back)) << name;
    }
    ASSERT_TRUE(writeFile(usdata("broken"), "not scrambled"));
    // Bytes that are not in the scrambled form are a failure, just like a file that is missing,
    // and are not handed out as they stand.
    EXPECT_FALSE(model.loadResource(QStringLiteral("broken"), back));
    EXPECT_FALSE(model.loadResource(QStringLiteral("missing"), back));
}

// The first model stores the messages and is gone before the second one is made, so what the
// second one knows must have come from the files.
TEST_F(UsDataModelTest, StoredCommandsAndSearchSitesLoad)
{
    {
        UsDataModel model;
        CmdDef commands;
        // add() returns the new element inside the list, which is then filled in place.
        CmdDefItem* good = commands.items.add();
        good->cmd_name.assign("Sync_Favo");
        good->cmd_url.assign("http://favo.example/sync");
        good->http_method.assign("POST");
        // This command is well formed and is stored with the other. It is dropped for its address,
        // which is no web address, when the commands are applied.
        CmdDefItem* bad = commands.items.add();
        bad->cmd_name.assign("evil");
        bad->cmd_url.assign("file:///etc/passwd");
        QByteArray bytes;
        ASSERT_TRUE(commands.serializeToBytes(bytes));
        ASSERT_TRUE(model.saveResource(QStringLiteral("sl_command"), bytes));
        SearchSite site;
        site.items.add()->lkname.assign("engine");
        ASSERT_TRUE(site.serializeToBytes(bytes));
        ASSERT_TRUE(model.saveResource(QStringLiteral("sl_start_search"), bytes));
    }
    UsDataModel model; // applies the stored commands while it loads
    // Stored as "Sync_Favo" and found as "sync_favo", so letter case does not count in the lookup.
    EXPECT_EQ(CSettingManager::instance()->commandUrl(QStringLiteral("sync_favo")), QStringLiteral("http://favo.example/sync"));
    EXPECT_TRUE(CSettingManager::instance()->commandUrl(QStringLiteral("evil")).isEmpty());
    // Called through the interface, because that is how users of stored search sites reach the
    // model.
    ISearchSiteSource& source = model;
    std::unique_ptr<SearchSite> site = source.loadStoredSearchSite(QStringLiteral("sl_start_search"));
    ASSERT_NE(site, nullptr);
    ASSERT_EQ(site->items.size(), 1);
    EXPECT_TRUE(site->items.get(0).lkname == "engine");
    // A site that is not stored gives a null pointer rather than an empty message.
    EXPECT_EQ(source.loadStoredSearchSite(QStringLiteral("none")), nullptr);
}

// Initial data is needed unless there are an sn, a main entry with items and the start page file.
// The question can change the model: when the page is missing its item is taken out, so that the
// next query asks for it again.
TEST_F(UsDataModelTest, NeedsInitialDataOnFixtureFolders)
{
    const QByteArray withItem = kVersion + "[ServerResBegin]\ntype=0;url=http://m/;cyc=100;ltt=5\nitem=lp_navi;info=1;cyc=5;ltt=5\n[ServerResEnd]\n";
    const struct {
        const char* name;
        QByteArray baseInfo;
        QByteArray resList;
        bool naviFile;
        bool needed;
        // Items left in the main entry after the question. It is 0 for the missing page and 1 for
        // the empty sn, where the item is still good.
        size_t itemsAfter;
    } cases[] = {
        { "sn, item and page", "[UsBaseInfoBegin]\nsn=S\n[UsBaseInfoEnd]\n", withItem, true, false, 1 },
        { "page missing: asked for again", "[UsBaseInfoBegin]\nsn=S\n[UsBaseInfoEnd]\n", withItem, false, true, 0 },
        { "empty sn", "[UsBaseInfoBegin]\nsn=\n[UsBaseInfoEnd]\n", withItem, true, true, 1 },
        { "main entry without items", "[UsBaseInfoBegin]\nsn=S\n[UsBaseInfoEnd]\n",
          kVersion + "[ServerResBegin]\ntype=0;url=http://m/;cyc=100;ltt=5\n[ServerResEnd]\n", true, true, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings keep the sn of the case before. Without this the "empty sn" case would
        // start with "S" in the settings.
        CSettingManager::instance()->updateIdentity([](ClientIdentity& id) { id.sn.clear(); });
        writeBaseInfo(c.baseInfo);
        writeResList(c.resList);
        // Removed first, so that the page of an earlier case cannot stand in for a missing one.
        removeFile(usdata("lp_navi"));
        if (c.naviFile)
            ASSERT_TRUE(writeFile(usdata("lp_navi"), "page"));
        UsDataModel model;
        // This has to come before the item count below, because the call itself may remove the
        // item.
        EXPECT_EQ(model.needsInitialData(false), c.needed);
        EXPECT_EQ(model.mainEntry()->items.size(), c.itemsAfter);
    }
}

// Of the three init_ files one fills a gap, one meets a newer file and must leave it alone, and
// one has a name that is not among those restored.
TEST_F(UsDataModelTest, RestoreCopiesInitialFilesOnlyWhereNoneIs)
{
    ASSERT_TRUE(writeFile(usdata("init_lp_navi"), "initial page"));
    ASSERT_TRUE(writeFile(usdata("init_sl_start_search"), "initial search"));
    ASSERT_TRUE(writeFile(usdata("sl_start_search"), "newer search"));
    ASSERT_TRUE(writeFile(usdata("init_unlisted"), "x"));
    UsDataModel model;
    // Still true with the start page back in place, since there is neither an identity file nor a
    // server list.
    EXPECT_TRUE(model.needsInitialData(true));
    EXPECT_EQ(readFile(usdata("lp_navi")), QByteArray("initial page"));
    EXPECT_EQ(readFile(usdata("sl_start_search")), QByteArray("newer search"));
    EXPECT_FALSE(fileExists(usdata("unlisted")));
}

// Starts with a main entry and two secondary ones and applies a list that names one of them, a new
// server and an address that is refused. The main entry stays although the list does not name it.
// The entry left out is removed, with a removal notice for each of its items.
TEST_F(UsDataModelTest, ServerListUpdatesAndItemRemovals)
{
    writeResList(kVersion
        + "[ServerResBegin]\ntype=0;url=http://m/;cyc=100;ltt=5\nitem=keep;info=1;cyc=5;ltt=5\n[ServerResEnd]\n"
          "[ServerResBegin]\ntype=1;url=http://gone/;cyc=100;ltt=5\nitem=sl_ad_a;info=1;cyc=5;ltt=5\nitem=b;info=1;cyc=5;ltt=5\n[ServerResEnd]\n"
          "[ServerResBegin]\ntype=1;url=http://kept/;cyc=100;ltt=5\n[ServerResEnd]\n");
    UsDataModel model;
    ResList list;
    UsDef* kept = list.items.add();
    kept->us_url.assign("http://kept/");
    kept->recycle = 7200;
    kept->req_list.assign("xq");
    UsDef* added = list.items.add();
    added->us_url.assign("http://new/");
    // A semicolon separates the parts of a line in the list file, so this specification is not
    // taken and the new entry ends with an empty one. Its cycle was not set and becomes 86400.
    added->req_list.assign("as;bad");
    UsDef* refused = list.items.add();
    refused->us_url.assign("ftp://elsewhere/");
    model.updateFromResList(list);

    QStringList got;
    for (const auto& e : model.serverList())
        got << QStringLiteral("%1 %2 %3 %4 %5").arg(e->type).arg(e->url).arg(e->cycle).arg(e->lastUpdate, 0, 'f', 0).arg(e->uploadSpec);
    EXPECT_EQ(got, (QStringList { "0 http://m/ 100 5 ", "1 http://kept/ 7200 1700000000 xq", "1 http://new/ 86400 1700000000 " }));
    // An empty step on the engine side, so that notices queued before it have arrived when the
    // events are read.
    onEngine([] { });
    EXPECT_EQ(receiver.events(), (QStringList { "4 sl_ad_a -", "4 b -" }));

    receiver.clear();
    // Neither this call nor the next finds an item to remove, so neither may send a notice. Only
    // the third one does.
    model.removeItem(QStringLiteral("http://nowhere/"), QStringLiteral("keep"));
    model.removeItem(QStringLiteral("http://m/"), QStringLiteral("init"));
    model.removeItem(QStringLiteral("http://m/"), QStringLiteral("keep"));
    onEngine([] { });
    EXPECT_EQ(receiver.events(), QStringList { "4 keep -" });
    EXPECT_TRUE(model.mainEntry()->items.empty());
}

// The files hold one value per line, so a line break inside a value would turn into another line
// on reading. The setters leave the old value in place for such input and for an empty one.
TEST_F(UsDataModelTest, ValuesTheFilesCouldNotReadBackAreRefused)
{
    UsDataModel model;
    // A good value goes in first, to tell "refused" apart from "cleared".
    model.setSn(QStringLiteral("good"));
    for (const char* bad : { "a\nb", "a\rb", "" }) {
        model.setSn(QString::fromLatin1(bad));
        model.setCpParam(QString::fromLatin1(bad));
        model.setUrlCmdUploadUrl(QString::fromLatin1(bad));
    }
    EXPECT_EQ(model.baseInfo().sn, QStringLiteral("good"));
    EXPECT_TRUE(model.baseInfo().cpParam.isEmpty());
    EXPECT_TRUE(model.baseInfo().urlCmdUploadUrl.isEmpty());
    EXPECT_EQ(CSettingManager::instance()->identity().sn, QStringLiteral("good"));
    EXPECT_TRUE(UsDataModel::isListAddress(QStringLiteral("http://a.example/x?y=1")));
    // The semicolon would end the address early in a list line. The others are a different scheme,
    // an internal page address, an address without a scheme and an empty one.
    for (const char* address : { "http://a.example/x;y", "ftp://a.example/", "ext:lp:lp_navi", "a.example/x", "" })
        EXPECT_FALSE(UsDataModel::isListAddress(QString::fromLatin1(address))) << address;
}

// The bundle's own user data, as a first start copies it: an identity, a
// server list with items and the start page, so the start-up takes the
// ordinary road without asking a server; and search engines.
TEST_F(UsDataModelTest, ShippedDefaultsNeedNoServer)
{
    // The macro is a string literal that the compiler joins with the path, so the test reads the
    // source tree and not an installed copy.
    const QDir shipped(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/usdata3"));
    const QStringList names = shipped.entryList(QDir::Files);
    // With an empty folder the copy loop would do nothing, and the failures further down would be
    // hard to explain.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names)
        ASSERT_TRUE(copyFile(shipped.filePath(name), usdata(name))) << name.toStdString();
    UsDataModel model;
    // Asked with true as at a start-up, and the answer must be no: sn, items and start page are
    // all there.
    EXPECT_FALSE(model.needsInitialData(true));
    EXPECT_TRUE(model.baseInfo().statsSwitch);
    EXPECT_FALSE(model.baseInfo().sn.isEmpty());
    ASSERT_TRUE(model.mainEntry());
    EXPECT_EQ(model.queryUrl(), UsDataModel::defaultQueryUrl());
    QByteArray page;
    ASSERT_TRUE(model.loadResource(QStringLiteral("lp_navi"), page));
    // The start page is a page message, as the service delivers it.
    Xhtml2 start;
    ASSERT_TRUE(start.parseFromBytes(page.constData(), page.size()));
    EXPECT_TRUE(start.ptext.toByteArray().contains("<vqmynavi id=\"vq_mynavi\">"));
    // The copies the start-up restores from are the same pages.
    for (const char* name : { "lp_navi", "sl_start_search" })
        EXPECT_EQ(readFile(usdata(QStringLiteral("init_") + name)), readFile(usdata(QLatin1String(name)))) << name;

    std::unique_ptr<SearchSite> site = model.loadStoredSearchSite(QStringLiteral("sl_start_search"));
    ASSERT_NE(site, nullptr);
    // Checked before the loop, which would otherwise pass without looking at a single engine.
    ASSERT_GE(site->items.size(), 2);
    for (int i = 0; i < site->items.size(); ++i) {
        const LinkItem& engine = site->items.get(i);
        const QString href = QString::fromUtf8(engine.lkurl.toByteArray());
        // The address needs the %s placeholder as the place for the search words.
        EXPECT_TRUE(href.startsWith(QLatin1String("https://")) && href.contains(QLatin1String("%s"))) << href.toStdString();
        EXPECT_FALSE(engine.lkname.toByteArray().isEmpty());
        // The icon travels inside the message, and these four bytes are the start of a PNG file.
        EXPECT_TRUE(engine.lkdata.toByteArray().startsWith("\x89PNG"));
    }
    // Every shipped item is due at the first update check.
    for (const auto& item : model.mainEntry()->items)
        EXPECT_LT(item->lastUpdate, kNow - item->cycle) << item->name.toStdString();
}
