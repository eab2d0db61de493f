#pragma once
#include "foundation/thread/EngineCommand.h"

// The engine command dispatcher's one table: for every type, what runs.
//
// Adding a command type: in your own file, define a static EngineCommandEntry
// and call EngineCommandTable::registerType(type, &entry) from your subsystem's
// registration function, which start-up calls before the engine thread starts
// (tests call it in SetUp). Do not rely on static initialisers in a static
// library: the linker drops object files nothing refers to. Registration is
// thread-safe; an entry must live to process exit.
//
//   int runLoadUrl(EngineCommand& c) { c.window->loadURL(*c.payloadAs<QString>()); return 1; }
//   const EngineCommandEntry loadUrlEntry { "loadURL", true, true, runLoadUrl };
//   EngineCommandTable::registerType(ecmd::LoadUrl, &loadUrlEntry);
//
// Types are named in EngineCommandIds.h (ecmd::Id), never written as numbers.

struct EngineCommandEntry {
    const char* name;
    bool needsWindow;  // dropped (result 1) without a window
    bool needsPayload; // dropped (result 1) without a record
    int (*run)(EngineCommand& command);   // runs on the engine thread; returns the dispatch result (normally 1)
};

class EngineCommandTable {
public:
    // Installs the entry of a type (0 .. 116) and returns the one it replaced
    // (null if none), so tests can restore it. Null removes the type's entry.
    static const EngineCommandEntry* registerType(uint32_t type, const EngineCommandEntry* entry);
    static const EngineCommandEntry* entry(uint32_t type);

    // The engine windows install the check of their live list; until then
    // every non-null window counts as live.
    static void setLiveWindowCheck(bool (*isLiveWindow)(CWebView* window));
    static bool isLiveWindow(CWebView* window);
};
