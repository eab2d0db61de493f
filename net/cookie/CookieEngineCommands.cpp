/*
 * Connects the engine's shutdown and clear-cookies commands to the cookie store: shutdown releases
 * an existing store, which saves its unsaved domains, and clearing empties memory and disk.
 */
#include "net/cookie/CookieEngineCommands.h"
#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "net/cookie/CookieStore.h"

namespace {
constexpr uint32_t kShutdownCommand = ecmd::Shutdown;
constexpr uint32_t kClearCookiesCommand = ecmd::ClearCookies;

// The steps of higher subsystems (URL safety) first, then the cookie store.
// The shutdown command answers 0.
int runShutdown(EngineCommand&)
{
    EngineCommandQueue::runShutdownSteps();
    if (CookieStore::exists())
        CookieStore::releaseStore();
    return 0;
}

int runClearCookies(EngineCommand&)
{
    // instance() creates a store when there is none, so the files are deleted even if no cookie
    // was used before.
    CookieStore::instance().clearAll();
    return 1;
}

// Registered by address, so the entries need static storage.
const EngineCommandEntry shutdownEntry { "shutdown", false, false, runShutdown };
const EngineCommandEntry clearCookiesEntry { "clearCookies", false, false, runClearCookies };
}

void registerCookieEngineCommands()
{
    EngineCommandTable::registerType(kShutdownCommand, &shutdownEntry);
    EngineCommandTable::registerType(kClearCookiesCommand, &clearCookiesEntry);
}
