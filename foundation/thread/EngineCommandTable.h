#pragma once
#include "foundation/thread/EngineCommand.h"

// The engine command dispatcher's one table: for every type, what runs and who
// owns the payload afterwards.
//
// Adding a command type: in your own file, define a static EngineCommandEntry
// and call EngineCommandTable::registerType(type, &entry) from your subsystem's
// registration function, which start-up calls before the engine thread starts
// (tests call it in SetUp). Do not rely on static initialisers in a static
// library: the linker drops object files nothing refers to. Registration is
// thread-safe; an entry must live to process exit.
//
//   int runLoadUrl(EngineCommand& c) { asWindow(c)->loadURL(*static_cast<QString*>(c.payload)); return 1; }
//   const EngineCommandEntry loadUrlEntry { "loadURL", true, true, PayloadRule::Freed, runLoadUrl, deletePayload<QString> };
//   EngineCommandTable::registerType(ecmd::LoadUrl, &loadUrlEntry);
//
// Types are named in EngineCommandIds.h (ecmd::Id), never written as numbers.

enum class PayloadRule {
    Value,           // the payload is a plain value or a longer-lived object: nothing freed
    Freed,           // the dispatcher frees the payload after the operation
    FreedUnlessSync, // freed when the record is not synchronous, else the sender's
    Sender,          // the sender keeps it (a synchronous sender reads its reply from it)
    RecordDeleted,   // the payload record is deleted; what it points to is left alone
};

struct EngineCommandEntry {
    const char* name;
    bool needsWindow;  // dropped (result 1) without a window
    bool needsPayload; // dropped (result 1) with a null payload
    PayloadRule rule;
    int (*run)(EngineCommand& command);   // runs on the engine thread; returns the dispatch result (normally 1)
    void (*freePayload)(void* payload);   // used for Freed, FreedUnlessSync and RecordDeleted
};

template<typename T>
void deletePayload(void* payload)
{
    delete static_cast<T*>(payload);
}

class EngineCommandTable {
public:
    // Installs the entry of a type (0 .. 116) and returns the one it replaced
    // (null if none), so tests can restore it. Null removes the type's entry.
    static const EngineCommandEntry* registerType(uint32_t type, const EngineCommandEntry* entry);
    static const EngineCommandEntry* entry(uint32_t type);

    // Whether the dispatcher frees this record's payload, by the type's rule.
    static bool ownsPayload(const EngineCommand& command);
    // Frees the payload of a record that will not run (or has run) when the
    // rule gives it to the dispatcher; clears the field. Otherwise leaves it.
    static void freePayload(EngineCommand& command);

    // The engine windows install the check of their live list; until then
    // every non-null window counts as live.
    static void setLiveWindowCheck(bool (*isLiveWindow)(CWebView* window));
    static bool isLiveWindow(CWebView* window);
};
