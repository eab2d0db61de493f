#pragma once
#include <cstdint>

// Command 104: the free-copy menu's size in screen units, from the shell.
struct MenuSizeRecord {
    int32_t width = 0;
    int32_t height = 0;
};

// Registers the free-copy engine commands with the port's table (called by
// registerPortEngineCommands).
void registerSelectionEngineCommands();
