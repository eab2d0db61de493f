#pragma once

// Registers the engine commands of dialogs, file choosers and page features
// with the port's table (called by registerPortEngineCommands).
void registerDialogEngineCommands();
