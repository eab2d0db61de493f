#pragma once
#include "foundation/thread/EngineCommandTable.h"

#include <cstdint>


// Command 104: the free-copy menu's size.
struct MenuSizeRecord {
    int32_t width = 0;
    int32_t height = 0;
};

// The engine commands of the port: one registration table (in
// PortEngineCommands.cpp) of {type, entry}. Every entry runs through one
// trampoline, which holds back the commands that replace the document or feed
// input while their window is inside one of its callbacks (see CWebView.h).
//
// Adding a command: write its run function beside the operation it calls,
// declare it in your header and add one row to the table; its entry is an
// EngineCommandEntry as foundation/thread/EngineCommandTable.h describes.

// Registers the table, the live-window check, the window commands' payload
// rules and the engine's cache control. Start-up, before the engine starts.
void registerPortEngineCommands();

// Installs one entry through the port's trampoline (tests put in stand-ins
// for commands of later parts). Answers the entry it replaced, for restoring.
const EngineCommandEntry* registerPortCommand(uint32_t type, const EngineCommandEntry* entry);

// Whether a command of this type waits while its window is inside a callback.
bool isHeldDuringWindowCallback(uint32_t type);
