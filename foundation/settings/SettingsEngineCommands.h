#pragma once

// Registers the settings manager's engine command (40: save the settings on
// the engine thread). Start-up calls it before the engine thread starts.
void registerSettingsEngineCommands();
