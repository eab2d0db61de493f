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
    ScopedEntry(uint32_t type, bool needsWindow, std::function<int(EngineCommand&)> run)
        : m_type(type)
        , m_entry { "test", needsWindow, false, &ScopedEntry::trampoline }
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

// A command that owns the payload (freed with the command).
inline EngineCommand* makeCommand(uint32_t type, CountedPayload* owned = nullptr)
{
    auto* record = new EngineCommand;
    record->type = type;
    if (owned)
        record->payload = Payload::of(std::unique_ptr<CountedPayload>(owned));
    return record;
}

// A command that lends the sender's payload (the sender keeps it).
inline EngineCommand* lendCommand(uint32_t type, CountedPayload& kept)
{
    auto* record = new EngineCommand;
    record->type = type;
    record->payload = Payload::borrow(kept);
    return record;
}

inline CountedPayload* countedOf(EngineCommand& command)
{
    if (auto* owned = command.payloadAs<std::unique_ptr<CountedPayload>>())
        return owned->get();
    return command.payloadAs<CountedPayload>();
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
