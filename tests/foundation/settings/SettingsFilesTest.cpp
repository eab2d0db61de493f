/*
 * Runs CSettingManager against real files in a temporary data root: the user's setting.ini, the
 * bundle's defsetting.ini, zoomrate.ini and the marker files of a new install. A test typically
 * writes a file, calls restart() for a fresh manager, and then looks at the loaded values or at
 * the text saved back. Changes reach the disk on a turn of the run loop or through save(), so the
 * order of writing, turning and restarting matters. The shipped defaults are also compared with
 * the values built into the code.
 */
#include "tests/foundation/settings/SettingsTestSupport.h"

#include "foundation/config/IniFile.h"
#include "foundation/settings/SettingsFile.h"

#include <filesystem>

namespace {

using namespace settingstest;

class SettingsFilesTest : public SettingsTest {
protected:
    void writeSettings(const std::string& text) { writeText(settingsFile(), text); }
    // The folder is made first because copy_file does not create missing parents. Call this before
    // restart(), since init() is what loads the defaults.
    void installShippedDefaults()
    {
        std::filesystem::create_directories(settingDirectory().toStdString());
        std::filesystem::copy_file(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defsetting.ini", defaultsFile());
    }
};

TEST_F(SettingsFilesTest, AnEmptyDataRootStartsFromTheBuiltInDefaults)
{
    // Left uninitialised so that the listeners are in place before init(), which must notify every
    // group exactly once.
    CSettingManager& manager = restart(false);
    CountingListener listeners[kListenerGroupCount];
    for (int g = 0; g < kListenerGroupCount; ++g)
        manager.addListener(g, &listeners[g]);
    manager.init();
    for (const CountingListener& l : listeners)
        EXPECT_EQ(l.calls, 1);
    EXPECT_TRUE(manager.isNewInstall());
    EXPECT_EQ(manager.values().page.DefaultFontSize, 14);
    // init() only marks the settings for saving; the file appears on the next turn of the run
    // loop.
    EXPECT_FALSE(exists(settingsFile()));
    turn();
    ASSERT_TRUE(exists(settingsFile()));

    manager.setValue(81, "true");  // HasPromptPageUpDown, Record group
    manager.setValue(11, "18");
    turn();
    CSettingManager& again = restart();
    EXPECT_TRUE(again.values().record.HasPromptPageUpDown);
    EXPECT_EQ(again.values().page.DefaultFontSize, 18);
    EXPECT_FALSE(again.isNewInstall());
    EXPECT_FALSE(again.isUnsaved());
}

TEST_F(SettingsFilesTest, AnotherRecordedVersionIsRewrittenWithTheRunningOne)
{
    writeSettings("[Page]\r\nDefaultFontSize=16\r\n[UserBaseInfo]\r\nCurrentVersion=\"0.9.0.1\"\r\n");
    CSettingManager& manager = restart();
    EXPECT_EQ(manager.values().page.DefaultFontSize, 16);
    EXPECT_TRUE(manager.isUnsaved());
    EXPECT_TRUE(manager.save());
    EXPECT_NE(readText(settingsFile()).find("CurrentVersion=\"1.0.0.102\""), std::string::npos);

    writeSettings("[UserBaseInfo]\nCurrentVersion=\"1.0.0.102\"\n");
    EXPECT_FALSE(restart().isUnsaved());
    writeSettings("[Page]\nDefaultFontSize=16\n");
    EXPECT_TRUE(restart().isUnsaved());
}

TEST_F(SettingsFilesTest, MarkerFilesDecideANewInstall)
{
    // A missing StartedFlagFile means a new install, and init() creates it, so the next start is
    // an ordinary one. NewInstallFlagFile forces a new install even when the other marker exists,
    // and is removed once seen so that it works a single time.
    const std::string started = documents("StartedFlagFile");
    const std::string fresh = documents("NewInstallFlagFile");
    EXPECT_TRUE(restart().isNewInstall());
    EXPECT_TRUE(exists(started));
    EXPECT_FALSE(restart().isNewInstall());

    std::filesystem::remove(started);
    EXPECT_TRUE(restart().isNewInstall());
    EXPECT_TRUE(exists(started));

    writeText(fresh, "");
    EXPECT_TRUE(restart().isNewInstall());
    EXPECT_FALSE(exists(fresh));
    EXPECT_TRUE(exists(started));
}

TEST_F(SettingsFilesTest, ReadRulesOfSingleKeys)
{
    // One settings text and the condition that must hold after reading it.
    struct Case {
        const char* line;
        std::function<bool(const SettingValues&)> holds;
    };
    // CD_Recycle is accepted from 3600 to 604800 inclusive, and anything outside becomes 86400
    // instead of the nearest limit. Hexadecimal is read with 0x or a bare x: 0xE10 is 3600 and x1F
    // is 31. InitWindowStringIndex keeps two digits, so 123 reads as 12. A number that cannot be
    // parsed becomes 0, not the default, as DefaultFontSize=big shows.
    const Case cases[] = {
        {"[Network]\nCD_Recycle=3599\n", [](const SettingValues& v) { return v.network.CD_Recycle == 86400; }},
        {"[Network]\nCD_Recycle=3600\n", [](const SettingValues& v) { return v.network.CD_Recycle == 3600; }},
        {"[Network]\nCD_Recycle=604800\n", [](const SettingValues& v) { return v.network.CD_Recycle == 604800; }},
        {"[Network]\nCD_Recycle=604801\n", [](const SettingValues& v) { return v.network.CD_Recycle == 86400; }},
        {"[Network]\nCD_Recycle=0xE10\n", [](const SettingValues& v) { return v.network.CD_Recycle == 3600; }},
        {"[Advance]\nVQProxyMode=1\n", [](const SettingValues& v) { return v.advance.VQProxyMode == 0; }},
        {"[Advance]\nDiskCacheMode=x1F\n", [](const SettingValues& v) { return v.advance.DiskCacheMode == 31; }},
        {"[Record]\nInitWindowStringIndex=123\n",
            [](const SettingValues& v) { return v.record.InitWindowStringIndex == 12; }},
        {"[UI]\nBuiltInTheme=classic,,night\n",
            [](const SettingValues& v) { return v.ui.BuiltInTheme == QStringList {"classic", "night"}; }},
        {"[UI]\nScrollAnimation=0\n", [](const SettingValues& v) { return !v.ui.ScrollAnimation; }},
        {"[Page]\nZoomMultiplier=1.25\n",
            [](const SettingValues& v) { return v.page.ZoomMultiplier == 1.25f; }},
        {"[Page]\nEnableImageFocused=true\nFontSmooth=TRUE\n",
            [](const SettingValues& v) { return v.page.EnableImageFocused && v.page.FontSmooth; }},
        {"[Record]\nLastPageSavePath=\"/my pages/a b\"\n",
            [](const SettingValues& v) { return v.record.LastPageSavePath == "/my pages/a b"; }},
        {"[Record]\nLastFileBrowsePath=\"\"\n",
            [](const SettingValues& v) { return v.record.LastFileBrowsePath.isEmpty(); }},
        {"[Download]\nSavePath=\"Saved\"\n", [](const SettingValues& v) { return v.download.SavePath == "Saved"; }},
        {"[Page]\nDefaultFontSize=big\n", [](const SettingValues& v) { return v.page.DefaultFontSize == 0; }},
        {"[Advance]\nPrereadOptions=2\n",  // a file without VQProxyMode keeps the value
            [](const SettingValues& v) { return v.advance.VQProxyMode == 1; }},
    };
    for (const Case& c : cases) {
        // The manager left over from the last case saves as it goes.
        CSettingManager& manager = restart(false);
        // Written after restart(), because a save by the outgoing manager would replace the text
        // under test.
        writeSettings(c.line);
        ASSERT_TRUE(manager.readSettingsFile(q(settingsFile())));
        EXPECT_TRUE(c.holds(manager.values())) << c.line;
    }
    QString out;
    // The file must replace the 12 set here. A multiplier of 1.25 is 12.5 tenths, which setting 16
    // reports rounded as 13.
    m_manager->setValue(16, "12");
    writeSettings("[Page]\nZoomMultiplier=1.25\n");
    m_manager->readSettingsFile(q(settingsFile()));
    m_manager->value(16, out);
    EXPECT_EQ(out, "13");
}

TEST_F(SettingsFilesTest, DefaultsFileJoinsSavePathToTheStorageRootAndSmallScreensShowFewerItems)
{
    // The item counts follow the screen size known when the defaults are read: 5 and 4 at 320 by
    // 480, 10 and 8 at 768 by 1024. It therefore has to be set before readSettingsFile().
    SystemDevice::instance().setScreenSize(QSizeF(320, 480));
    writeText(defaultsFile(), "[Download]\nSavePath=\"Download\"\n[Page]\nLayoutStyle=2\n");
    CSettingManager& manager = restart(false);
    ASSERT_TRUE(manager.readSettingsFile(q(defaultsFile())));
    // The storage root is put in front only for the defaults file; the same key in the user's file
    // is taken as written, as the Saved case above shows.
    EXPECT_EQ(manager.values().download.SavePath, storageRootPath() + "Download");
    EXPECT_EQ(manager.values().page.MyNaviItemCounts, 5);
    EXPECT_EQ(manager.values().record.MynaviItemCount, 4);

    SystemDevice::instance().setScreenSize(QSizeF(768, 1024));
    CSettingManager& large = restart(false);
    ASSERT_TRUE(large.readSettingsFile(q(defaultsFile())));
    EXPECT_EQ(large.values().page.MyNaviItemCounts, 10);
    EXPECT_EQ(large.values().record.MynaviItemCount, 8);
}

TEST_F(SettingsFilesTest, ProxyAddressesAreLeftAloneOnceAssigned)
{
    CSettingManager& manager = restart(false);
    writeSettings("[Network]\nVqproxyAddr=\"p.example:1\"\nZaviZideruZivi=\"q.example:2\"\n");
    // While this flag is set, reading a file must not replace the proxy addresses already in use.
    // Clearing it lets the same file through.
    manager.updateNetwork([](NetworkSettings& n) { n.addressesAssigned = true; });
    manager.readSettingsFile(q(settingsFile()));
    EXPECT_NE(manager.values().network.VqproxyAddr, "p.example:1");
    manager.updateNetwork([](NetworkSettings& n) { n.addressesAssigned = false; });
    manager.readSettingsFile(q(settingsFile()));
    EXPECT_EQ(manager.values().network.VqproxyAddr, "p.example:1");
    // Read through the snapshot to show that the published copy follows a file read too.
    EXPECT_EQ(manager.snapshot()->values.network.ZaviZideruZivi, "q.example:2");
}

TEST_F(SettingsFilesTest, ZoomTableIsStoredInTheConfigurationFolder)
{
    CSettingManager& manager = restart();
    manager.setHostZoom("news.example.com", 1.5f);
    manager.setHostZoom("a.example", 2.0f);
    ASSERT_TRUE(manager.save());
    const std::string text = readText(config("zoomrate.ini"));
    // Hosts are written in sorted order, not in the order they were set, and a whole number
    // carries no decimals.
    EXPECT_EQ(text, "[Default]\na.example=2\nnews.example.com=1.5\n");

    writeText(config("zoomrate.ini"), "[Default]\r\nx.example=1.25\r\nbad.example=wide\r\n");
    CSettingManager& again = restart();
    float zoom = 0;
    EXPECT_TRUE(again.hostZoom("x.example", zoom));
    EXPECT_FLOAT_EQ(zoom, 1.25f);
    // The value wide is not a number, so the line gives no zoom at all. The host saved earlier is
    // gone as well, since the table is rebuilt from the file alone.
    EXPECT_FALSE(again.hostZoom("bad.example", zoom));
    EXPECT_FALSE(again.hostZoom("news.example.com", zoom));

    again.resetToDefaults();
    EXPECT_FALSE(exists(config("zoomrate.ini")));
    EXPECT_TRUE(again.zoomTable().isEmpty());
}

TEST_F(SettingsFilesTest, AHostThatCannotBeAKeyIsSkippedAndTheOtherSavesGoOn)
{
    CSettingManager& manager = restart();
    testing::internal::CaptureStderr();
    // An address in brackets cannot serve as an ini key. The host is skipped with a log line, and
    // save() must still succeed, or one such host would block the saving of everything else.
    manager.setHostZoom("[::1]", 1.5f);
    EXPECT_TRUE(manager.save()) << "an IPv6 host alone";
    // With no host left to store, no zoom file is created.
    EXPECT_FALSE(exists(config("zoomrate.ini")));
    manager.setHostZoom("a.example", 2.0f);
    EXPECT_TRUE(manager.save());
    manager.setValue(11, "20");
    EXPECT_TRUE(manager.save()) << "later saves too";
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("zoom of host [::1] not stored"), std::string::npos) << log;
    EXPECT_EQ(readText(config("zoomrate.ini")), "[Default]\na.example=2\n");
    EXPECT_NE(readText(settingsFile()).find("DefaultFontSize=20\n"), std::string::npos);
}

TEST_F(SettingsFilesTest, ValuesThatCannotBeWrittenAreNamedAndTheRestIsWritten)
{
    SettingValues values;
    // A line break inside a value and a space at its start are both refused by the writer.
    values.record.LastPageSavePath = "two\nlines";
    values.ui.CurrentTheme = " night";
    IniFile ini;
    // The refused keys come back in the order of writing, not of assignment above. They are left
    // out of the ini, while the other keys are still stored.
    EXPECT_EQ(writeSettingValues(values, "1", ini), (QStringList { "CurrentTheme", "LastPageSavePath" }));
    QString text;
    EXPECT_TRUE(ini.readValue("Page", "DefaultFontSize", text));
    EXPECT_FALSE(ini.readValue("UI", "CurrentTheme", text));
}

TEST_F(SettingsFilesTest, ResetRemovesTheUserFileAndReloadsTheDefaults)
{
    writeText(defaultsFile(), "[Page]\nDefaultFontSize=15\n");
    CSettingManager& manager = restart();
    EXPECT_EQ(manager.values().page.DefaultFontSize, 15);
    manager.setValue(11, "30");
    manager.setValue(13, "3");
    turn();
    // The old manager is destroyed here, so the reference taken above is no longer valid and the
    // rest of the test goes through m_manager.
    EXPECT_EQ(restart().values().page.DefaultFontSize, 30);

    CountingListener page;
    m_manager->addListener(PageGroup, &page);
    m_manager->resetToDefaults();
    // The whole reset counts as one change for the group, however many of its values move.
    EXPECT_EQ(page.calls, 1);
    EXPECT_EQ(m_manager->values().page.DefaultFontSize, 15);
    EXPECT_EQ(m_manager->values().page.LinkOpenPolicy, 3);  // not in the defaults file: kept
    turn();
    EXPECT_NE(readText(settingsFile()).find("DefaultFontSize=15\n"), std::string::npos);
}

TEST_F(SettingsFilesTest, ShippedDefaultsCarryEveryKeyAndTheBundleValues)
{
    installShippedDefaults();
    CSettingManager& manager = restart();
    const SettingValues builtIn;
    const SettingValues& v = manager.values();
    EXPECT_EQ(v.page.DefaultFontSize, builtIn.page.DefaultFontSize);
    EXPECT_EQ(v.ui.BuiltInTheme, builtIn.ui.BuiltInTheme);
    // The built-in value is 1, but a file that has the key gives 0 here.
    EXPECT_EQ(v.advance.VQProxyMode, 0);
    EXPECT_EQ(v.download.SavePath, storageRootPath() + "Download");
    // Loading the bundle's defaults also changes the process-wide memory limits and device model,
    // which is why the fixture restores them.
    EXPECT_EQ(MemoryPressure::instance().thresholds().floorMB, 1024);
    EXPECT_EQ(MemoryPressure::instance().thresholds().ceilingMB, 1536);
    EXPECT_EQ(SystemDevice::instance().machineModel(), "iPad2,1");
    EXPECT_EQ(manager.identity().ownHosts.size(), 15);
    EXPECT_FALSE(manager.bundleValue("ServerCodec", "XorKey").isEmpty());
    EXPECT_TRUE(manager.defaultUserAgent().contains("CPU OS 4_3 like Mac OS X; zh-cn Model:iPad2,1)"));

    // Every stored key is in the shipped file.
    IniFile shipped;
    ASSERT_TRUE(shipped.loadFromFile(q(defaultsFile())));
    IniFile written;
    // Writing the built-in values yields the full list of stored keys, so a setting added to the
    // writer but not to the shipped file fails below.
    writeSettingValues(builtIn, "1", written);
    for (const auto& [name, section] : written.sections()) {
        // The user's own section and ThemeMode are exempt and need not be in the shipped defaults.
        if (name == "UserBaseInfo")
            continue;
        for (const auto& [key, value] : section->values()) {
            if (key == "ThemeMode")
                continue;
            QString text;
            EXPECT_TRUE(shipped.readValue(name, key, text)) << name.toStdString() << "/" << key.toStdString();
        }
    }
}

} // namespace
