/*
 * Prints trace lines to standard error while one atomic flag is on. The environment sets its first
 * value when the flag is first used, and setDebugLogEnabled() overrides that from then on.
 */
#include "platform/core/DebugLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

bool enabledByEnvironment()
{
    const char* value = std::getenv("BRISENDA_VERBOSE");
    return value && *value && std::strcmp(value, "0") != 0;
}

std::atomic<bool>& enabledFlag()
{
    static std::atomic<bool> enabled { enabledByEnvironment() };
    return enabled;
}

} // namespace

bool debugLogEnabled() { return enabledFlag().load(std::memory_order_relaxed); }

void setDebugLogEnabled(bool enabled) { enabledFlag().store(enabled, std::memory_order_relaxed); }

void debugLog(const char* format, ...)
{
    // When off, a call costs one atomic load and formats nothing.
    if (!debugLogEnabled())
        return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
}

} // namespace platform
