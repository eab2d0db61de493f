#include "webview/tiles/SyncEvent.h"

#include <chrono>

int SyncEvent::wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (timeoutMs == infinite) {
        m_cond.wait(lock, [this] { return m_bSignal; });
    } else if (!m_bSignal && timeoutMs == 0) {
        // A poll: a timed wait with a deadline already past still gives up
        // the processor (tens of microseconds on a busy core, twice a pass).
        return timedOut;
    } else if (!m_bSignal) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!m_cond.wait_until(lock, deadline, [this] { return m_bSignal; }))
            return timedOut;
    }
    if (!m_bManualRest)
        m_bSignal = false;
    return 0;
}

void SyncEvent::set()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bSignal = true;
    }
    m_cond.notify_all();
}

void SyncEvent::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSignal = false;
}

bool SyncEvent::isSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bSignal;
}
