#pragma once
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/core/RunLoop.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>

namespace threadtest {

// A payload that counts its live instances, to show leaks and frees.
struct CountedPayload {
    static std::atomic<int>& live()
    {
        static std::atomic<int> count { 0 };
        return count;
    }
    explicit CountedPayload(int v = 0)
        : value(v)
    {
        ++live();
    }
    ~CountedPayload() { --live(); }
    int value;
    int reply = 0;
};

// Installs a test entry for one command type and restores the old one.
class ScopedEntry {
public:
    ScopedEntry(uint32_t type, bool needsWindow, PayloadRule rule, std::function<int(EngineCommand&)> run)
        : m_type(type)
        , m_entry { "test", needsWindow, false, rule, &ScopedEntry::trampoline, &deletePayload<CountedPayload> }
    {
        functions()[type] = std::move(run);
        m_previous = EngineCommandTable::registerType(type, &m_entry);
    }
    ~ScopedEntry()
    {
        EngineCommandTable::registerType(m_type, m_previous);
        functions()[m_type] = nullptr;
    }

private:
    static std::array<std::function<int(EngineCommand&)>, EngineCommand::typeCount>& functions()
    {
        static std::array<std::function<int(EngineCommand&)>, EngineCommand::typeCount> f;
        return f;
    }
    static int trampoline(EngineCommand& command)
    {
        auto& f = functions()[command.type];
        return f ? f(command) : 1;
    }
    uint32_t m_type;
    EngineCommandEntry m_entry;
    const EngineCommandEntry* m_previous = nullptr;
};

inline EngineCommand* makeCommand(uint32_t type, void* payload = nullptr)
{
    auto* record = new EngineCommand;
    record->type = type;
    record->payload = payload;
    return record;
}

inline WebCoreWorkerThread* engine()
{
    return WebCoreWorkerThread::globalWebCoreThread();
}

// Tells a pumpUntil on the main thread to look at its condition again; call
// after changing that condition on another thread.
inline void wakeMain()
{
    platform::RunLoop::main().wakeUp();
}

// Serves the main thread's loop until the condition holds (with a guard of
// `seconds`). It is checked after every call and timer and on every wake-up:
// a thread that changes it calls wakeMain().
inline bool pumpUntil(const std::function<bool()>& done, double seconds = 30)
{
    return platform::RunLoop::main().runUntil(done, seconds);
}

} // namespace threadtest
