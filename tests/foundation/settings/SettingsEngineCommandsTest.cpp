/*
 * Checks that engine command 40 saves the settings through the existing manager, and still returns
 * 1 when there is none.
 */
#include "foundation/settings/SettingsEngineCommands.h"
#include "foundation/thread/EngineCommandTable.h"
#include "tests/foundation/settings/SettingsTestSupport.h"

#include <filesystem>

namespace {

using namespace settingstest;

TEST_F(SettingsTest, EngineCommandFortySavesTheManagerWhenItExists)
{
    // The command table outlives the test, so the earlier entry is kept here and put back at the
    // end.
    const EngineCommandEntry* previous = EngineCommandTable::entry(40);
    registerSettingsEngineCommands();
    const EngineCommandEntry* entry = EngineCommandTable::entry(40);
    ASSERT_NE(entry, nullptr);
    EngineCommand command;
    command.type = 40;
    EXPECT_EQ(entry->run(command), 1);  // no manager: nothing to save

    CSettingManager* manager = CSettingManager::instance();
    turn();
    // With the file gone and no further turn of the run loop, the text found below can only come
    // from the command's own save.
    std::filesystem::remove(settingsFile());
    manager->setValue(11, "22");
    EXPECT_EQ(entry->run(command), 1);
    EXPECT_NE(readText(settingsFile()).find("DefaultFontSize=22\n"), std::string::npos);
    CSettingManager::destroyInstance();
    EXPECT_EQ(CSettingManager::existingInstance(), nullptr);
    EngineCommandTable::registerType(40, previous);
}

} // namespace
