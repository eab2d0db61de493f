/*
 * Drives the settings manager through numbered keys and checks what reads back, which groups turn
 * dirty, who is notified and what reaches the settings file. A change marks its group, and a later
 * turn of the event loop writes the file and clears the flags; save() does the same at once. Each
 * test gets a newly started manager from the fixture. Further cases cover the host tables filled
 * by server commands, the user agent, a save from a second thread and the traffic counters.
 */
#include "tests/foundation/settings/SettingsTestSupport.h"

#include <filesystem>
#include <thread>

namespace {

using namespace settingstest;

class SettingManagerTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Tests that check reading from disk call restart(true) themselves after a save.
        restart(false);
    }
    CSettingManager& manager() { return *m_manager; }
};

// Stands in for the device's orientation: the manager both writes it, through key 24, and reads it
// to choose between the portrait and landscape values.
class FixedOrientation : public IScreenOrientation {
public:
    bool isLandscape() const override { return landscape; }
    void setLandscape(bool value) override { landscape = value; }
    bool landscape = true;
};

TEST_F(SettingManagerTest, SetValueThenValueReadsBackByTheFieldsType)
{
    struct Case {
        int id;
        const char* text;
        bool known;
        const char* readBack;
    };
    // Order matters for key 16: its last row stores abc, which leaves the zoom at 0 for the check
    // after the loop. Unknown ids must be refused by both setValue and value.
    const Case cases[] = {
        {16, "12", true, "12"},          // zoom ×10
        {17, "15", true, "15"},
        {16, "abc", true, "0"},
        {9, "TRUE", true, "1"},
        {9, "yes", true, "0"},
        {9, "1", true, "1"},
        {31, "5", true, "1"},            // an integer read as a switch
        {31, "true", true, "0"},
        {1, "3x", true, "3"},
        {2, "night", true, "night"},
        {37, "/media/my files", true, "/media/my files"},
        {82, "7", true, "7"},
        {83, "-2", true, "-2"},
        {85, "1", true, "1"},
        {27, "1", false, ""},
        {32, "1", false, ""},
        {33, "1", false, ""},
        {84, "1", false, ""},
        {0, "1", false, ""},
        {86, "1", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(manager().setValue(c.id, QString::fromLatin1(c.text)), c.known) << c.id << " " << c.text;
        // Filled beforehand so that a refused read has to clear the output, not just leave it
        // alone.
        QString out = "stale";
        EXPECT_EQ(manager().value(c.id, out), c.known) << c.id;
        EXPECT_EQ(out, QString::fromLatin1(c.readBack)) << c.id << " " << c.text;
    }
    EXPECT_FLOAT_EQ(manager().values().page.ZoomMultiplier, 0.0f);
    // Key 16 takes the zoom in tenths: 12 is stored as 1.2.
    manager().setValue(16, "12");
    EXPECT_FLOAT_EQ(manager().values().page.ZoomMultiplier, 1.2f);
    QString out;
    // Key 24 cannot be read here, although the orientation test below shows that it can be set.
    EXPECT_FALSE(manager().value(24, out));
    EXPECT_TRUE(out.isEmpty());
}

TEST_F(SettingManagerTest, NightThemeIsExact)
{
    manager().setValue(2, "night");
    EXPECT_TRUE(manager().isNightTheme());
    manager().setValue(2, "Night");
    EXPECT_FALSE(manager().isNightTheme());
}

TEST_F(SettingManagerTest, FullScreenFollowsTheOrientation)
{
    FixedOrientation orientation;
    manager().setScreenOrientation(&orientation);
    // A reference to the live values, so the later checks see each change without asking again.
    const UiSettings& ui = manager().values().ui;
    ASSERT_FALSE(ui.PortraitFullScreen);
    manager().setValue(24, "0");
    EXPECT_FALSE(orientation.landscape);
    manager().setValue(24, "TRUE");
    EXPECT_TRUE(orientation.landscape);

    // The orientation is landscape at this point, so the write lands in the landscape value and
    // leaves the portrait one alone.
    manager().setValue(25, "true");
    EXPECT_TRUE(ui.FullScreen);
    EXPECT_TRUE(ui.LandscapeFullScreen);
    EXPECT_FALSE(ui.PortraitFullScreen);
    QString out;
    EXPECT_TRUE(manager().value(25, out));
    EXPECT_EQ(out, "true");

    orientation.landscape = false;  // turned: the portrait value decides
    EXPECT_TRUE(manager().value(25, out));
    EXPECT_EQ(out, "false");
    // Reading key 25 also refreshed FullScreen, which was true before the turn; the getter has a
    // side effect.
    EXPECT_FALSE(ui.FullScreen);
    // The manager holds a bare pointer to a local object, so it is detached before that object
    // goes out of scope.
    manager().setScreenOrientation(nullptr);
}

TEST_F(SettingManagerTest, DirtyFlagsFollowChangesByGroup)
{
    manager().setValue(1, "1");  // LayoutStyle already 1
    EXPECT_FALSE(manager().isDirty());
    manager().setValue(67, "1");  // IsReadMode: Record group
    EXPECT_FALSE(manager().isDirty());
    manager().setValue(85, "1");  // IsNoFootmark marks the UI group
    EXPECT_TRUE(manager().isGroupDirty(UiGroup));
    manager().setValue(1, "2");
    EXPECT_TRUE(manager().isGroupDirty(PageGroup));
    EXPECT_FALSE(manager().isGroupDirty(AdvanceGroup));
    // Group numbers out of range answer false, so callers need no check of their own.
    EXPECT_FALSE(manager().isGroupDirty(6));
    EXPECT_FALSE(manager().isGroupDirty(-1));
    manager().setGroupFlags(false);
    EXPECT_FALSE(manager().isDirty());
}

TEST_F(SettingManagerTest, TenChangesInOneTurnSaveOnce)
{
    // Ten different sizes, 20 to 29, are set without a turn of the event loop between them; only
    // the last, 29, should reach the disk.
    for (int i = 0; i < 10; ++i)
        manager().setValue(11, QString::number(20 + i));
    EXPECT_FALSE(exists(settingsFile()));
    turn();
    ASSERT_TRUE(exists(settingsFile()));
    EXPECT_NE(readText(settingsFile()).find("DefaultFontSize=29\n"), std::string::npos);
    EXPECT_FALSE(manager().isDirty());
    EXPECT_FALSE(manager().isUnsaved());
    // With the file removed, a second queued save would show itself by creating it again.
    std::filesystem::remove(settingsFile());
    turn();
    EXPECT_FALSE(exists(settingsFile()));
}

TEST_F(SettingManagerTest, UnchangedValuesAndRecordChangesAloneAreNotSavedByTheTimer)
{
    // 14 is the size already in force, so this sets no flag and schedules nothing.
    manager().setValue(11, "14");
    manager().setValue(67, "true");  // IsReadMode
    turn();
    EXPECT_FALSE(exists(settingsFile()));
    // A Record change leaves the manager unsaved without making it dirty, so it waits for an
    // explicit save or for one caused by another change.
    EXPECT_TRUE(manager().isUnsaved());
    EXPECT_TRUE(manager().save());
    EXPECT_NE(readText(settingsFile()).find("IsReadMode=true\n"), std::string::npos);
}

TEST_F(SettingManagerTest, ListenersOncePerDirtyGroup)
{
    CountingListener page, advance, twice, ignored;
    manager().addListener(PageGroup, &page);
    manager().addListener(AdvanceGroup, &advance);
    manager().addListener(DownloadGroup, &twice);
    // Registered twice on purpose: the listener must still be called once per notification.
    manager().addListener(DownloadGroup, &twice);
    manager().addListener(6, &ignored);
    manager().addListener(-1, &ignored);

    manager().setValue(1, "2");
    manager().notifyListeners();
    EXPECT_EQ(page.calls, 1);
    EXPECT_EQ(advance.calls, 0);

    manager().setValue(39, "5");
    manager().notifyListeners();
    EXPECT_EQ(twice.calls, 1);
    EXPECT_EQ(page.calls, 2);  // still dirty: no save ran in between

    manager().removeListener(DownloadGroup, &twice);
    // The Download group is still dirty here, so only the removal can keep the count at 1. One
    // removal is enough after two registrations.
    manager().notifyListeners();
    EXPECT_EQ(twice.calls, 1);
    EXPECT_EQ(ignored.calls, 0);
}

TEST_F(SettingManagerTest, AFailedSaveKeepsItsFlagsAndRetriesOnTheNextChange)
{
    // The last character of config() is its trailing separator; without it the path names the
    // folder itself. A plain file there keeps the settings file from being created.
    writeText(config().substr(0, config().size() - 1), "a file in the folder's place");
    manager().setValue(11, "20");
    turn();
    EXPECT_TRUE(manager().isGroupDirty(PageGroup));
    EXPECT_TRUE(manager().isUnsaved());

    std::filesystem::remove(config().substr(0, config().size() - 1));
    // A change to a different key starts the retry, and the write must also carry the font size
    // left over from the failed attempt.
    manager().setValue(46, "2");
    turn();
    ASSERT_TRUE(exists(settingsFile()));
    const std::string text = readText(settingsFile());
    EXPECT_NE(text.find("DefaultFontSize=20\n"), std::string::npos);
    EXPECT_NE(text.find("PrereadOptions=2\n"), std::string::npos);
    EXPECT_FALSE(manager().isDirty());
}

TEST_F(SettingManagerTest, TextsTheFileCannotHoldAreRefusedAndTheRestReadsBack)
{
    struct Case {
        int id;
        const char* text;
        bool taken;
    } cases[] = {
        { 2, " night", false },            // a plain value would lose its blank
        { 2, "=night", false },
        { 2, "ni\nght", false },
        { 52, "two\nlines", false },       // quoted, but a line break ends it
        { 52, " spaced path ", true },      // quotes keep the blanks
        { 53, "=kept", true },
        { 11, " 20", true },                // numbers are written in their own form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The earlier value is kept because a refused text must leave the setting as it was, not
        // clear it.
        QString before;
        manager().value(c.id, before);
        EXPECT_EQ(manager().setValue(c.id, QString::fromUtf8(c.text)), c.taken);
        QString after;
        manager().value(c.id, after);
        if (!c.taken)
            EXPECT_EQ(after, before);
    }
    ASSERT_TRUE(manager().save());
    // The new manager loads the file just saved, so the reads below test the written form and not
    // values left in memory.
    CSettingManager& again = restart(true);
    QString text;
    again.value(52, text);
    EXPECT_EQ(text, " spaced path ");
    again.value(53, text);
    EXPECT_EQ(text, "=kept");
    again.value(11, text);
    EXPECT_EQ(text, "20");
    // All the texts tried for the theme were refused, so its default survives the round trip.
    again.value(2, text);
    EXPECT_EQ(text, "classic");
}

TEST_F(SettingManagerTest, TheSavedFileHasEveryKeyInItsForm)
{
    manager().setValue(16, "15");
    ASSERT_TRUE(manager().save());
    const std::string text = readText(settingsFile());
    // Sections and keys come out sorted; values as the forms write them.
    const char* advance =
        "[Advance]\n"
        "CachePageNumber=3\n"
        "DiskCacheMode=1\n"
        "EnableJavaScript=true\n"
        "EnablePlugin=false\n"
        "PrereadOptions=1\n"
        "UsePageCache=true\n"
        "VQProxyMode=1\n"
        "WifiOptimize=true\n"
        "[Download]\n";
    // The block runs from its own heading to the next one, so an added, missing or reordered key
    // in the section fails the match.
    EXPECT_NE(text.find(advance), std::string::npos) << text;
    const char* network =
        "[Network]\n"
        "AccessPoint=\"Default\"\n"
        "AccessPointLastUsed=\"\"\n"
        "CD_Recycle=86400\n"
        "UserAgentType=1\n";
    EXPECT_NE(text.find(network), std::string::npos) << text;
    for (const char* line : {"BuiltInTheme=classic,night,\n", "InstalledTheme=\n", "ThemeMode=3\n",
             "ScrollAnimation=1\n", "ZoomMultiplier=1.5\n", "DefaultZoomMultiplier=1\n",
             "SavePath=\"\"\n", "LastUsedThemeName=classic\n", "CurrentTheme=classic\n",
             "[UserBaseInfo]\nCurrentVersion=\"1.0.0.102\"\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST_F(SettingManagerTest, AccessPointIsWrittenAsDefaultWhileTheLastUsedIsDefault)
{
    manager().setValue(34, "cmnet");
    // Only the written form changes: the stored cmnet is kept and appears in the file once the
    // last used point is no longer Default.
    manager().setValue(35, "Default");
    ASSERT_TRUE(manager().save());
    EXPECT_NE(readText(settingsFile()).find("AccessPoint=\"Default\"\n"), std::string::npos);
    manager().setValue(35, "wifi");
    ASSERT_TRUE(manager().save());
    EXPECT_NE(readText(settingsFile()).find("AccessPoint=\"cmnet\"\n"), std::string::npos);
}

TEST_F(SettingManagerTest, ServerCommandsFillTheHostTables)
{
    manager().setOwnHostsReady(true);
    // Command names and parameters are stored in lower case, and the blanks around the parameter
    // are dropped.
    manager().addCommandUrl("Sync_Favo", "http://favo.example.org/s", "", " VQCPARA ");
    manager().addCommandUrl("uploadfavo", "http://up.example.org/u", "", "");
    manager().addCommandUrl("other", "http://other.example.org/", "", "");
    const ClientIdentity& id = manager().identity();
    // Adding commands withdrew the ready mark set at the start of the test.
    EXPECT_FALSE(manager().ownHostsReady());
    EXPECT_EQ(id.ownHosts.value("favo.example.org"), "vqcpara");
    EXPECT_FALSE(id.ownHosts.contains("up.example.org"));
    EXPECT_EQ(id.commandHosts.value("favo.example.org"), "sync_favo");
    EXPECT_EQ(id.commandHosts.value("up.example.org"), "uploadfavo");
    // A command name outside the recognised ones leaves no entry in the host table.
    EXPECT_FALSE(id.commandHosts.contains("other.example.org"));
    EXPECT_EQ(id.favoritesSyncUrl, "http://favo.example.org/s");
    EXPECT_EQ(id.favoritesUploadUrl, "http://up.example.org/u");
    // The command name is looked up regardless of case, and what follows it, ?t=1, is appended to
    // the stored address.
    EXPECT_EQ(manager().parseCommandUrl("http://command/?command=SYNC_FAVO?t=1"), "http://favo.example.org/s?t=1");
    EXPECT_EQ(manager().snapshot()->identity.ownHosts.value("favo.example.org"), "vqcpara");
}

TEST(ClientIdentity, OwnHostsMatchOnADotBoundary)
{
    ClientIdentity id;
    id.ownHosts.insert("example.net", "vqcpara");
    EXPECT_EQ(id.ownHostParameter("example.net"), "vqcpara");
    EXPECT_EQ(id.ownHostParameter("a.b.EXAMPLE.net"), "vqcpara");
    // The text before the match must end in a dot, so a longer name that merely ends in the same
    // letters is not an own host.
    EXPECT_EQ(id.ownHostParameter("badexample.net"), "");
    EXPECT_EQ(id.ownHostParameter("example.net.evil.org"), "");
    EXPECT_EQ(id.ownHostParameter(""), "");
}

TEST_F(SettingManagerTest, UserAgentFollowsTheType)
{
    manager().init();
    EXPECT_EQ(manager().userAgent(), manager().defaultUserAgent());
    EXPECT_TRUE(manager().userAgent().startsWith("Mozilla/5.0 (iPad; U; CPU OS "));
    manager().setValue(36, "0");
    EXPECT_EQ(manager().userAgent(), "");
    manager().setValue(36, "3");
    EXPECT_TRUE(manager().userAgent().contains("iPhone OS 3_1_3"));
    EXPECT_TRUE(manager().isExtCommand("EXT:QUIT"));
    EXPECT_EQ(manager().extCommandKind("EXT:QUIT"), 1);
}

TEST_F(SettingManagerTest, AnEngineThreadSaveWritesThePublishedValues)
{
    manager().setValue(11, "31");
    bool ok = false;
    std::thread engine([&] { ok = manager().save(); });
    // ok is a plain bool written by the other thread; the join makes it correct to read here.
    engine.join();
    EXPECT_TRUE(ok);
    EXPECT_NE(readText(settingsFile()).find("DefaultFontSize=31\n"), std::string::npos);
    // A save from another thread clears the dirty flags as well, with no turn of the event loop in
    // between.
    EXPECT_FALSE(manager().isDirty());
}

TEST_F(SettingManagerTest, TrafficCountersAddToAllFourAtOnce)
{
    TrafficCounters& traffic = manager().traffic();
    traffic.addTransferredBytes(2048);
    // Negative amounts are ignored: if -5 were added, the total would be -2 and not 3.
    traffic.addSavedBytes(-5);
    traffic.addSavedBytes(3);
    // Transferred bytes are counted in units of 1024, so 2048 reads as 2.0 in slots 0 to 3, while
    // saved bytes stay unscaled in slots 4 to 7.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(traffic.value(i), 2.0);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(traffic.value(i), 3.0);
}

} // namespace
