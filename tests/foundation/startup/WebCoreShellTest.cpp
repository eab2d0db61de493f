#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>

#include "foundation/startup/WebCoreShell.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "tests/foundation/settings/SettingsTestSupport.h"

namespace {

// Records the teardown steps and whether the settings manager was alive then.
class TeardownSteps : public IWebCoreShellSteps {
public:
    ScreenPixels screen() override { return {}; }
    void registerEngineCommands() override { }
    void createMobileInformation() override { }
    void createWebViewWrapperPool() override { }
    void startStatisticsService() override { }
    void destroyFaviconStore() override { note("favicons"); }
    void releaseTileCaches() override { note("tile caches"); }

    std::vector<std::string> log;

private:
    void note(const std::string& step)
    {
        log.push_back(step + (CSettingManager::existingInstance() ? " with settings" : " without settings"));
    }
};

using WebCoreShellTeardownTest = settingstest::SettingsTest;

TEST_F(WebCoreShellTeardownTest, SavesUnsavedSettingsBetweenFaviconStoreAndTileCaches)
{
    ASSERT_TRUE(CSettingManager::instance()->setValue(2, QStringLiteral("Zeta"))); // CurrentTheme, not yet saved
    TeardownSteps steps;
    shutdownWebCoreShell(steps);
    EXPECT_EQ(steps.log, (std::vector<std::string> { "favicons with settings", "tile caches without settings" }));
    EXPECT_NE(settingstest::readText(configDirectory().toStdString() + "setting.ini").find("CurrentTheme=Zeta"),
              std::string::npos);
}

// Engine code keeps reading the settings manager (as engine windows do on
// every request) while the shell shuts down; in a child process, which
// starts an engine thread of its own and sees it stopped.
[[noreturn]] void shutDownWhileTheEngineReadsTheSettings(const std::string& childRoot)
{
    CSettingManager::instance();
    WebCoreWorkerThread* engine = WebCoreWorkerThread::globalWebCoreThread();
    static std::atomic<bool> readWithoutSettings { false };
    static std::function<void()> reader;
    reader = [engine] {
        if (!CSettingManager::existingInstance())
            readWithoutSettings = true;
        engine->performOnThread(reader);
    };
    engine->performOnThread(reader);
    TeardownSteps steps;
    shutdownWebCoreShell(steps);
    if (!engine->isStopped())
        engine->performSync([] {}); // one more turn of the reader
    const int code = engine->isStopped() && !readWithoutSettings ? 0 : 1;
    std::filesystem::remove_all(childRoot); // the child's own data root: _Exit skips its fixture
    std::_Exit(code);
}

using WebCoreShellTeardownDeathTest = settingstest::SettingsTest;

TEST_F(WebCoreShellTeardownDeathTest, TheEngineStopsBeforeTheSettingsManagerGoes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(shutDownWhileTheEngineReadsTheSettings(m_root.path()), ::testing::ExitedWithCode(0), "");
}

} // namespace
