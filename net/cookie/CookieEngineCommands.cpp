#include "net/cookie/CookieEngineCommands.h"
#include "foundation/thread/EngineCommandTable.h"
#include "net/cookie/CookieStore.h"

namespace {
constexpr uint32_t kClearCookiesCommand = 26;

int runClearCookies(EngineCommand&)
{
    CookieStore::instance().clearAll();
    return 1;
}

const EngineCommandEntry clearCookiesEntry { "clearCookies", false, false, PayloadRule::Value, runClearCookies, nullptr };
}

void registerCookieEngineCommands()
{
    EngineCommandTable::registerType(kClearCookiesCommand, &clearCookiesEntry);
}
