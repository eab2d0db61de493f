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

// Teardown stops the engine thread: each case runs in a child process of
// its own, and removes the child's data root before it ends.
[[noreturn]] void endChild(bool ok, const std::string& childRoot)
{
    std::filesystem::remove_all(childRoot);
    std::_Exit(ok ? 0 : 1);
}

[[noreturn]] void shutDownWithUnsavedSettings(const std::string& childRoot)
{
    bool ok = CSettingManager::instance()->setValue(2, QStringLiteral("Zeta")); // CurrentTheme, not yet saved
    TeardownSteps steps;
    shutdownWebCoreShell(steps);
    ok = ok && steps.log == std::vector<std::string> { "favicons with settings", "tile caches without settings" };
    ok = ok && settingstest::readText(configDirectory().toStdString() + "setting.ini").find("CurrentTheme=Zeta") != std::string::npos;
    endChild(ok, childRoot);
}

using WebCoreShellTeardownDeathTest = settingstest::SettingsTest;

TEST_F(WebCoreShellTeardownDeathTest, SavesUnsavedSettingsBetweenFaviconStoreAndTileCaches)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(shutDownWithUnsavedSettings(m_root.path()), ::testing::ExitedWithCode(0), "");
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
    endChild(engine->isStopped() && !readWithoutSettings, childRoot);
}

TEST_F(WebCoreShellTeardownDeathTest, TheEngineStopsBeforeTheSettingsManagerGoes)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(shutDownWhileTheEngineReadsTheSettings(m_root.path()), ::testing::ExitedWithCode(0), "");
}

} // namespace
