#include "net/cookie/CookieEngineCommands.h"
#include "foundation/thread/EngineCommandTable.h"
#include "net/cookie/CookieStore.h"

namespace {
constexpr uint32_t kShutdownCommand = 1;
constexpr uint32_t kClearCookiesCommand = 26;

// The URL-safety manager is not built yet, so the cookie store is all there
// is to release. The shutdown command answers 0.
int runShutdown(EngineCommand&)
{
    if (CookieStore::exists())
        CookieStore::releaseStore();
    return 0;
}

int runClearCookies(EngineCommand&)
{
    CookieStore::instance().clearAll();
    return 1;
}

const EngineCommandEntry shutdownEntry { "shutdown", false, false, PayloadRule::Value, runShutdown, nullptr };
const EngineCommandEntry clearCookiesEntry { "clearCookies", false, false, PayloadRule::Value, runClearCookies, nullptr };
}

void registerCookieEngineCommands()
{
    EngineCommandTable::registerType(kShutdownCommand, &shutdownEntry);
    EngineCommandTable::registerType(kClearCookiesCommand, &clearCookiesEntry);
}
