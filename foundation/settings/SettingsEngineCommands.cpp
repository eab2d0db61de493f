/*
 * Puts one entry into the engine command table; its handler saves the settings on whichever thread
 * runs the command.
 */
#include "foundation/settings/SettingsEngineCommands.h"

#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandTable.h"

namespace {

constexpr uint32_t kSaveSettingsCommand = ecmd::SaveSettings;

int runSaveSettings(EngineCommand&)
{
    // With no manager there is nothing to save, and the command still returns 1.
    if (CSettingManager* manager = CSettingManager::existingInstance())
        manager->save();
    return 1;
}

const EngineCommandEntry saveSettingsEntry {"saveSettings", false, false, runSaveSettings };

} // namespace

void registerSettingsEngineCommands()
{
    EngineCommandTable::registerType(kSaveSettingsCommand, &saveSettingsEntry);
}
