#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>

// An event on a mutex and a condition. A manual-reset event stays signalled
// after a successful wait; an automatic one is cleared by it.
class SyncEvent {
public:
    static constexpr uint32_t infinite = 0xFFFFFFFFu;
    static constexpr int timedOut = 258;

    SyncEvent(bool signalled, bool manualReset)
        : m_bSignal(signalled)
        , m_bManualRest(manualReset)
    {
    }
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;

    // 0 once signalled, 258 when `timeoutMs` passed first. The deadline is
    // monotonic and spurious wake-ups are waited past; 0 polls.
    int wait(uint32_t timeoutMs);
    void set();
    void reset();
    bool isSet() const;

private:
    bool m_bSignal;
    bool m_bManualRest;
    std::condition_variable m_cond;
    mutable std::mutex m_mutex;
};
