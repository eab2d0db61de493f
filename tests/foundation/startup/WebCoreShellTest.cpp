#include <gtest/gtest.h>

#include "foundation/startup/WebCoreShell.h"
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

} // namespace
