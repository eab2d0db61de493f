/*
 * Keeps at most one callback pending on the run loop; a zero id means none.
 */
#include "foundation/settings/RunLoopSaveTimer.h"

#include "platform/core/RunLoop.h"

RunLoopSaveTimer::RunLoopSaveTimer(std::function<void()> fired)
    : m_loop(platform::RunLoop::current())
    , m_fired(std::move(fired))
{
}

RunLoopSaveTimer::~RunLoopSaveTimer()
{
    stop();
}

void RunLoopSaveTimer::startOneShot(double delaySeconds)
{
    stop();
    m_timer = m_loop.addOneShot(delaySeconds, [this] {
        // Cleared before the callback runs, so that a restart from inside it keeps its new id.
        m_timer = 0;
        m_fired();
    });
}

void RunLoopSaveTimer::stop()
{
    if (const uint64_t id = m_timer.exchange(0))
        m_loop.cancelTimer(id);
}
