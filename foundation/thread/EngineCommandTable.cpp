/*
 * Maps command types to their handler entries through an array of atomic pointers, and holds the
 * replaceable check for live windows, so registration and lookup take no lock of their own.
 */
#include "foundation/thread/EngineCommandTable.h"

#include <array>
#include <atomic>

namespace {

std::array<std::atomic<const EngineCommandEntry*>, EngineCommand::typeCount>& entries()
{
    static auto* table = new std::array<std::atomic<const EngineCommandEntry*>, EngineCommand::typeCount> {};
    return *table;
}

std::atomic<bool (*)(CWebView*)> s_liveWindowCheck { nullptr };

} // namespace

const EngineCommandEntry* EngineCommandTable::registerType(uint32_t type, const EngineCommandEntry* entry)
{
    if (type >= EngineCommand::typeCount)
        return nullptr;
    // One atomic step, so concurrent registrations each get back the entry they really replaced.
    return entries()[type].exchange(entry);
}

const EngineCommandEntry* EngineCommandTable::entry(uint32_t type)
{
    // Type 116 passes; 117 gives null instead of reading past the array.
    if (type >= EngineCommand::typeCount)
        return nullptr;
    return entries()[type].load(std::memory_order_acquire);
}

void EngineCommandTable::setLiveWindowCheck(bool (*isLiveWindow)(CWebView*))
{
    s_liveWindowCheck.store(isLiveWindow);
}

bool EngineCommandTable::isLiveWindow(CWebView* window)
{
    auto check = s_liveWindowCheck.load();
    return !check || check(window);
}
