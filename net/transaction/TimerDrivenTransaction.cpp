/*
 * Runs a transaction's job and its deletion from two zero-delay timers and keeps a process-wide
 * count of armed work timers. The count moves only when a work timer goes from idle to armed or
 * back, so subclasses must arm and stop it through the methods here.
 */
#include "net/transaction/TimerDrivenTransaction.h"
#include "platform/core/ThreadChecks.h"
#include <atomic>

namespace {
std::atomic<int> s_armedWorkTimers { 0 };
} // namespace

TimerDrivenTransaction::TimerDrivenTransaction(const ResourceRequest& request, ITransactionObserver* observer)
    : BaseTransaction(request, observer)
    , m_workTimer(this, &TimerDrivenTransaction::onWorkTimer)
    , m_deleteTimer(this, &TimerDrivenTransaction::onDeleteTimer)
{
}

TimerDrivenTransaction::~TimerDrivenTransaction()
{
    // Destroyed while still armed, the timer would otherwise stay in the count for good.
    stopWorkTimer();
}

int TimerDrivenTransaction::armedWorkTimers()
{
    return s_armedWorkTimers.load(std::memory_order_relaxed);
}

int TimerDrivenTransaction::start()
{
    platform::assertEngineThread();
    armWorkTimer();
    return 0;
}

void TimerDrivenTransaction::release()
{
    m_observer = nullptr;
    m_deleteTimer.startOneShot(0);
}

void TimerDrivenTransaction::armWorkTimer()
{
    // Arming again while active restarts the timer without counting it twice.
    if (!m_workTimer.isActive())
        ++s_armedWorkTimers;
    m_workTimer.startOneShot(0);
}

void TimerDrivenTransaction::stopWorkTimer()
{
    if (m_workTimer.isActive())
        --s_armedWorkTimers;
    m_workTimer.stop();
}

bool TimerDrivenTransaction::workTimerActive() const
{
    return m_workTimer.isActive();
}

void TimerDrivenTransaction::onWorkTimer(Timer<TimerDrivenTransaction>*)
{
    --s_armedWorkTimers; // a fired one-shot is no longer active
    workTimerFired();
}

void TimerDrivenTransaction::onDeleteTimer(Timer<TimerDrivenTransaction>*)
{
    delete this;
}
