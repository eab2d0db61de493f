#include "net/transaction/TimerDrivenTransaction.h"
#include "platform/core/ThreadChecks.h"

TimerDrivenTransaction::TimerDrivenTransaction(const ResourceRequest& request, ITransactionObserver* observer)
    : BaseTransaction(request, observer)
    , m_workTimer(this, &TimerDrivenTransaction::onWorkTimer)
    , m_deleteTimer(this, &TimerDrivenTransaction::onDeleteTimer)
{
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
    m_workTimer.startOneShot(0);
}

void TimerDrivenTransaction::stopWorkTimer()
{
    m_workTimer.stop();
}

bool TimerDrivenTransaction::workTimerActive() const
{
    return m_workTimer.isActive();
}

void TimerDrivenTransaction::onWorkTimer(Timer<TimerDrivenTransaction>*)
{
    workTimerFired();
}

void TimerDrivenTransaction::onDeleteTimer(Timer<TimerDrivenTransaction>*)
{
    delete this;
}
