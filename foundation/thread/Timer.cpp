/*
 * Keeps each thread's active timers in a set ordered by fire time and drives them all from one
 * shared timer armed for the earliest. Starting or stopping a timer changes the set and re-arms
 * the shared timer, except during a tick, which re-arms once at its end. A set key is built from
 * the timer's own fire time and sequence, so a timer must leave the set before either field
 * changes.
 */
#include "foundation/thread/Timer.h"

#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/MainThreadPort.h"
#include "foundation/thread/SharedTimer.h"
#include "foundation/thread/ThreadTimers.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/core/Clock.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<void (*)()> s_criticalPassHook { nullptr };

bool onEngineThread()
{
    WebCoreWorkerThread* engine = EngineCommandQueue::engineThread();
    return isEngineMainThread() || (engine && engine->isCurrentThread());
}
} // namespace

// Binds the timer for life to the registry of the constructing thread.
TimerBase::TimerBase()
    : m_timers(&ThreadTimers::current())
{
}

TimerBase::~TimerBase()
{
    stop();
}

void TimerBase::start(double nextFireInterval, double repeatInterval)
{
    m_repeatInterval = std::max(repeatInterval, 0.0);
    // Must come before the new fire time is stored, or the old key could no longer be found and
    // would stay in the set.
    m_timers->unschedule(this);
    // A fire time of exactly 0 would read as inactive.
    m_nextFireTime = std::max(platform::Clock::monotonic() + std::max(nextFireInterval, 0.0), 1e-9);
    m_timers->schedule(this);
}

void TimerBase::stop()
{
    // Cleared even when the timer is inactive, so repeatInterval() reads 0 after any stop.
    m_repeatInterval = 0;
    if (!isActive())
        return;
    m_timers->unschedule(this);
    m_nextFireTime = 0;
    m_timers->updateSharedTimer();
}

double TimerBase::nextFireInterval() const
{
    if (!isActive())
        return 0;
    return std::max(m_nextFireTime - platform::Clock::monotonic(), 0.0);
}

ThreadTimers& ThreadTimers::current()
{
    thread_local ThreadTimers timers;
    return timers;
}

ThreadTimers::ThreadTimers()
    : m_sharedTimer(onEngineThread() ? createMainThreadSharedTimer() : createShellThreadSharedTimer())
    , m_engineThread(onEngineThread())
{
    m_sharedTimer->setFiredFunction(&ThreadTimers::sharedTimerFired);
}

ThreadTimers::~ThreadTimers()
{
    m_sharedTimer->stop();
}

void ThreadTimers::setCriticalPassHook(void (*hook)())
{
    s_criticalPassHook.store(hook);
}

void ThreadTimers::schedule(TimerBase* timer)
{
    // Breaks ties: two timers due at 5.0 with sequences 7 and 8 fire in that order.
    timer->m_sequence = m_nextSequence++;
    m_heap.insert({ { timer->m_nextFireTime, timer->m_sequence }, timer });
    updateSharedTimer();
}

void ThreadTimers::unschedule(TimerBase* timer)
{
    if (timer->m_nextFireTime != 0)
        m_heap.erase({ { timer->m_nextFireTime, timer->m_sequence }, timer });
}

void ThreadTimers::updateSharedTimer()
{
    if (m_firing)
        return; // the tick re-arms when it ends
    if (m_heap.empty())
        m_sharedTimer->stop();
    else
        m_sharedTimer->setFireTime(m_heap.begin()->first.first);
}

void ThreadTimers::sharedTimerFired()
{
    current().sharedTimerFiredInternal();
}

void ThreadTimers::sharedTimerFiredInternal()
{
    if (m_firing)
        return;
    // Loaded once, so the passes before and after the tick use the same hook even if it is
    // replaced meanwhile.
    void (*hook)() = m_engineThread ? s_criticalPassHook.load() : nullptr;
    if (hook)
        hook();
    m_firing = true;
    // Fixed for the whole tick: a timer due later than this waits for the next one, even if its
    // time comes while others fire.
    double fireTime = platform::Clock::monotonic();
    double timeToQuit = fireTime + maxDurationOfFiringTimers;
    while (!m_heap.empty() && m_heap.begin()->first.first <= fireTime) {
        TimerBase* timer = m_heap.begin()->second;
        m_heap.erase(m_heap.begin());
        double interval = timer->m_repeatInterval;
        timer->m_nextFireTime = 0;
        // Requeued before the callback, because the timer may be gone afterwards. The next time
        // counts from this tick: a 1 s timer due at 10.0 but served at 10.3 fires next at 11.3,
        // and missed periods are not made up.
        if (interval > 0) {
            timer->m_nextFireTime = fireTime + interval;
            timer->m_sequence = m_nextSequence++;
            m_heap.insert({ { timer->m_nextFireTime, timer->m_sequence }, timer });
        }
        timer->fired(); // may stop, restart or delete the timer
        // Tested after the callback, so a tick with due timers fires at least one, and a slow
        // callback is not cut short.
        if (platform::Clock::monotonic() > timeToQuit)
            break;
    }
    m_firing = false;
    if (hook)
        hook();
    updateSharedTimer();
}
