/*
 * Sets preferences on the settings agent and reads them back from two files on disk, the user
 * defaults file and "setting.ini", which the settings manager writes. A mirrored preference
 * reaches both, under a different section and key in the second. The fixture registers its own
 * fakes through static setters, so page updates are counted and clearing calls recorded. The tests
 * then establish which setters update pages or force a write, what loading the defaults resets,
 * how long a first launch lasts and which calls a clearing row makes.
 */
#include "browserdata/agents/HistoryAgent.h"
#include "tests/browserdata/SettingRecorders.h"
#include "browserdata/agents/SearchbarAgent.h"
#include "browserdata/settings/ISettingPages.h"
#include "browserdata/settings/IUserDataCleaner.h"
#include "browserdata/settings/SettingAgent.h"
#include "browserdata/settings/UserDataClearing.h"
#include "foundation/config/IniFile.h"
#include "foundation/settings/CSettingManager.h"
#include "platform/ui/UserDefaults.h"
#include "tests/browserdata/AgentTest.h"

#include <QStringList>
#include <vector>

using namespace browserdatatest;

namespace {

using settingtest::RecordingCleaner;

QString s(const char* text) { return QString::fromUtf8(text); }

// Pages by view type; counts the settings updates each one received.
class FakePages : public ISettingPages {
public:
    std::vector<int> viewTypes;
    // Parallel to viewTypes, index for index; open() gives both the same length.
    std::vector<int> updates;
    int pageCount() override { return int(viewTypes.size()); }
    // Indexed without a range check, so callers have to stay within 0 to pageCount() - 1.
    int viewTypeAt(int index) override { return viewTypes[size_t(index)]; }
    void updateSettingsAt(int index, uint32_t) override { ++updates[size_t(index)]; }
    // Replaces the whole set of pages and restarts the counts at zero, so updates from earlier
    // steps don't show in later expectations.
    void open(std::vector<int> types)
    {
        viewTypes = std::move(types);
        updates.assign(viewTypes.size(), 0);
    }
    int total() const
    {
        int sum = 0;
        for (int n : updates)
            sum += n;
        return sum;
    }
};

class SettingAgentTest : public AgentTest {
protected:
    // The shared user defaults are pointed at this test's own file before the agent is fetched, so
    // nothing it stores lands elsewhere. The pages start out empty; a test that cares about
    // updates opens some itself.
    void SetUp() override
    {
        AgentTest::SetUp();
        ui::UserDefaults::standard().setFile(defaultsFile());
        resetFirstLaunchState();
        pages.open({});
        SettingAgent::setPages(&pages);
        UserDataClearing::setCleaner(&cleaner);
        agent = SettingAgent::standardSettingAgent();
    }
    // Undoes the set-up. The agent reference goes before the manager is destroyed, and the static
    // pointers are cleared while the fakes they point to, members of this fixture, still exist.
    void TearDown() override
    {
        agent = nullptr;
        UserDataClearing::setCleaner(nullptr);
        SettingAgent::setPages(nullptr);
        CSettingManager::destroyInstance();
        ui::UserDefaults::standard().reset();
        resetFirstLaunchState();
        AgentTest::TearDown();
    }
    QString defaultsFile() const { return dataRoot() + QStringLiteral("/userdefaults.json"); }
    // Joined without a slash, so configDirectory() has to end in a separator, unlike dataRoot()
    // above.
    static QString settingFile() { return configDirectory() + QStringLiteral("setting.ini"); }
    // The value "setting.ini" holds, once the manager has written it.
    QString written(const char* section, const char* key)
    {
        // The manager keeps changes in memory until flushed, so the file is parsed only after
        // this. A missing key yields "(absent)", which keeps it apart from a key with an empty
        // value.
        EXPECT_TRUE(agent->flush());
        IniFile ini;
        EXPECT_TRUE(ini.loadFromFile(settingFile()));
        QString value;
        if (!ini.readValue(s(section), s(key), value))
            return s("(absent)");
        return value;
    }
    // What the user defaults file on disk says for a key.
    QVariant onDisk(const char* key)
    {
        // A separate instance loads the file afresh. Asking the standard one would also return
        // values it holds only in memory; here those come back as an invalid QVariant.
        ui::UserDefaults other;
        other.setFile(defaultsFile());
        return other.objectForKey(s(key));
    }

    FakePages pages;
    RecordingCleaner cleaner;
    platform::RefPtr<SettingAgent> agent;
};

TEST_F(SettingAgentTest, MirroredPreferencesReachTheSettingsFile)
{
    // The text form depends on the preference: "true"/"false" for NoFootmark, "1"/"0" for link
    // underlining or the startup page, and "3"/"0" for PrereadMode. Both directions are tried
    // where a fixed answer could otherwise pass.
    struct Case {
        const char* key;
        bool value;
        const char* section;
        const char* iniKey;
        const char* text;
    } cases[] = {
        {"NoFootmark", true, "Record", "IsNoFootmark", "true"},
        {"NoFootmark", false, "Record", "IsNoFootmark", "false"},
        {"PrereadMode", true, "Advance", "PrereadOptions", "3"},
        {"PrereadMode", false, "Advance", "PrereadOptions", "0"},
        {"StartupOpenPage", false, "Page", "StartupOpenPage", "0"},
        {"EnableGIF", false, "Page", "EnableImageAnimation", "false"},
        {"EnableJavaScript", false, "Advance", "EnableJavaScript", "false"},
        {"ShowLinkUnderline", true, "Page", "LinkUnderline", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.value ? " on" : " off"));
        agent->setBool(c.value, s(c.key));
        EXPECT_EQ(written(c.section, c.iniKey).toStdString(), c.text);
        EXPECT_EQ(onDisk(c.key), QVariant(c.value)) << "stored as a boolean and written at once";
    }

    agent->setInteger(5, s("DownloadTaskCount"));
    EXPECT_EQ(written("Download", "ConcurrentTaskNum"), s("5"));
    agent->setInteger(7, s("PageCacheCapacity"));
    EXPECT_EQ(written("Advance", "CachePageNumber"), s("7"));
    // The typed setters reach "setting.ini" as the keyed ones do, but leave the user defaults in
    // memory. The written() calls below flush the manager, and LinkOpenPolicy is still absent from
    // the defaults file afterwards, so flush() doesn't cover that store.
    agent->setOpenLinkType(2);
    agent->setFormSaveType(1);
    agent->setDiskCacheType(0);
    EXPECT_EQ(written("Page", "LinkOpenPolicy"), s("2"));
    EXPECT_EQ(written("Page", "FormSave"), s("1"));
    EXPECT_EQ(written("Advance", "DiskCacheMode"), s("0"));
    EXPECT_EQ(agent->getOpenLinkType(), 2);
    EXPECT_EQ(agent->getFormSaveType(), 1);
    EXPECT_FALSE(onDisk("LinkOpenPolicy").isValid()) << "the typed setters do not force a write";
}

TEST_F(SettingAgentTest, WhatUpdatesThePagesAndWhatIsWritten)
{
    pages.open({1, 2, 1});
    // Starts with a clean manager, so a dirty flag after the next call could only come from that
    // call.
    ASSERT_TRUE(agent->flush());
    agent->setBool(true, s("ShowPageTurnBtn"));
    EXPECT_EQ(pages.updates, (std::vector<int> {1, 0, 1})) << "only own-engine pages";
    EXPECT_FALSE(CSettingManager::instance()->isDirty()) << "nothing copied to the manager";
    EXPECT_EQ(onDisk("ShowPageTurnBtn"), QVariant(true));

    agent->setQuickPanelType(1);
    // Still the 1 + 0 + 1 updates from ShowPageTurnBtn.
    EXPECT_EQ(pages.total(), 2) << "no page update";
    EXPECT_FALSE(onDisk("QuickPanelLayoutLeft").isValid()) << "no forced write";
    EXPECT_EQ(agent->getQuickPanelType(), 1);

    // A float is written at once like a boolean, yet updates no page. 0.25 is exact in binary, so
    // the comparison as double needs no tolerance.
    agent->setFloat(0.25f, s("Brightness"));
    EXPECT_EQ(pages.total(), 2);
    EXPECT_EQ(onDisk("Brightness").toDouble(), 0.25);
    EXPECT_EQ(agent->getDiskCacheType(), 0) << "never written";
}

TEST_F(SettingAgentTest, FullScreenGoesToTheOrientationTheFlagNames)
{
    // The order matters: setting FullScreen looks at LandscapeScreen at that moment to choose the
    // key. With the flag on, LandscapeFullScreen becomes true and the portrait key stays false;
    // once the flag is off, the same call sets PortraitFullScreen.
    agent->setBool(true, s("LandscapeScreen"));
    agent->setBool(true, s("FullScreen"));
    EXPECT_EQ(written("UI", "LandscapeFullScreen"), s("true"));
    EXPECT_EQ(written("UI", "PortraitFullScreen"), s("false"));
    agent->setBool(false, s("LandscapeScreen"));
    agent->setBool(true, s("FullScreen"));
    EXPECT_EQ(written("UI", "PortraitFullScreen"), s("true"));
}

TEST_F(SettingAgentTest, DefaultsResetBothStoresAndKeepBrightness)
{
    // Each value is moved off its default first, so a reset is visible: 6 goes back to 3, true to
    // false, panel type 1 to 0. Brightness must survive at 0.5.
    agent->setFloat(0.5f, s("Brightness"));
    agent->setInteger(6, s("DownloadTaskCount"));
    agent->setBool(true, s("NoFootmark"));
    agent->setQuickPanelType(1);
    // Opened after the setters above, so the updates counted at the end come from loading the
    // defaults alone.
    pages.open({1});
    loadDefaultSettings();

    EXPECT_EQ(onDisk("Brightness").toDouble(), 0.5);
    EXPECT_EQ(onDisk("DownloadTaskCount").toInt(), 3);
    EXPECT_EQ(written("Download", "ConcurrentTaskNum"), s("3"));
    EXPECT_EQ(onDisk("NoFootmark"), QVariant(false));
    EXPECT_EQ(written("Record", "IsNoFootmark"), s("false"));
    EXPECT_EQ(onDisk("QuickPanelLayoutLeft").toInt(), 0) << "written by the closing forced write";
    EXPECT_EQ(onDisk("LinkOpenPolicy").toInt(), 1);
    EXPECT_EQ(onDisk("PrereadMode"), QVariant(true));
    EXPECT_EQ(onDisk("DownloadFinishTip"), QVariant(true));
    EXPECT_GT(pages.total(), 0);
}

TEST_F(SettingAgentTest, FirstLaunchHoldsForTheWholeFirstRun)
{
    // Stores hasLaunched, but the answer for this run is kept in memory until
    // resetFirstLaunchState(), which is why isFirstLaunch() stays true.
    applyFirstLaunchDefaults();
    EXPECT_TRUE(isFirstLaunch());
    EXPECT_TRUE(isFirstLaunch()) << "even after hasLaunched was stored";
    EXPECT_EQ(onDisk("hasLaunched"), QVariant(true));
    EXPECT_EQ(onDisk("StartupOpenPage"), QVariant(true)) << "the defaults ran";

    // The next run reads the stored flag.
    resetFirstLaunchState();
    ui::UserDefaults::standard().setFile(defaultsFile());
    // The opposite of the default, so a second run of the defaults would show up as true on disk.
    agent->setBool(false, s("StartupOpenPage"));
    applyFirstLaunchDefaults();
    EXPECT_FALSE(isFirstLaunch());
    EXPECT_EQ(onDisk("StartupOpenPage"), QVariant(false)) << "nothing rewritten";
}

TEST_F(SettingAgentTest, ClearingRowsRunTheirCallsInOrder)
{
    // The number in a call is the kinds argument as RecordingCleaner prints it. Two of the rows,
    // CleanHistory and CleanCache, also have to empty the browsing and search history.
    struct Case {
        const char* row;
        QStringList calls;
        bool historyCleared;
    } cases[] = {
        {"CleanHistory", {s("cleanMyNavi")}, true},
        {"CleanCookie", {s("cleanUserData 1")}, false},
        {"CleanFormData", {s("cleanUserData 4")}, false},
        {"CleanCache", {s("cleanHomePage"), s("cleanUserData 15"), s("cleanMyNavi")}, true},
    };
    auto history = HistoryAgent::standardHistoryAgent();
    auto search = SearchbarAgent::standardSearchbarAgent();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // Refilled for every row, because CleanHistory empties both lists and CleanCookie right
        // after it must find them filled to prove that it leaves them alone.
        history->addHistory(*HistoryEntry::historyWithURL(s("http://kept.test/"), s("Kept"), nullptr));
        search->addHistory(s("kept"));
        cleaner.calls.clear();
        ASSERT_TRUE(UserDataClearing::run(s(c.row)));
        EXPECT_EQ(cleaner.calls, c.calls);
        // An empty history has no general items at all, so has_value() turns false. History and
        // search terms are held to the same flag: they go together or stay together.
        EXPECT_EQ(!history->generalItems().has_value(), c.historyCleared);
        EXPECT_EQ(search->searchHistoryCount() == 0, c.historyCleared);
    }
    EXPECT_FALSE(UserDataClearing::run(s("CleanEverything")));

    // LoadDefault also takes a callback, which must run exactly once. The preference is switched
    // on first so that false on disk proves the defaults were loaded.
    agent->setBool(true, s("ShowPageTurnBtn"));
    int screens = 0;
    ASSERT_TRUE(UserDataClearing::run(s("LoadDefault"), [&] { ++screens; }));
    EXPECT_EQ(screens, 1);
    EXPECT_EQ(onDisk("ShowPageTurnBtn"), QVariant(false));
}

TEST_F(SettingAgentTest, TheHomePageFileIsRemovedWithoutAnyPageOpen)
{
    const QString navi = dataRootPath() + s("Brisenda/usdata2/lp_navi");
    ASSERT_TRUE(createDirectory(dataRootPath() + s("Brisenda/usdata2")));
    ASSERT_TRUE(writeBytes(navi, "navi"));
    // The real cleaner this time, with no page opened by the test. The first two calls need only
    // return.
    VqWebViewDataCleaner tabViews;
    tabViews.cleanUserData(15);
    tabViews.cleanMyNavi();
    tabViews.cleanHomePage();
    EXPECT_FALSE(exists(navi));
    // Repeated with the file already gone: a missing file must not upset the call.
    tabViews.cleanHomePage();
}

} // namespace
