#pragma once
#include "foundation/thread/Timer.h"
#include "net/transaction/BaseTransaction.h"

// Common shape of the file, data, error and ext transactions: the job runs
// from a zero-delay work timer and a zero-delay delete timer ends the object,
// so nothing runs inside the call that armed them.
class TimerDrivenTransaction : public BaseTransaction {
public:
    TimerDrivenTransaction(const ResourceRequest& request, ITransactionObserver* observer);

    // Arms the work timer.
    int start() override;
    // Nothing to stop by default.
    void cancel() override { }
    // Observer null at once; the delete timer ends the transaction later.
    void release() override;
    // Work timers armed and not yet fired, over every such transaction: work
    // that waits for its turn of the engine thread.
    static int armedWorkTimers();

protected:
    ~TimerDrivenTransaction() override;
    virtual void workTimerFired() = 0;
    void armWorkTimer();
    void stopWorkTimer();
    bool workTimerActive() const;

private:
    void onWorkTimer(Timer<TimerDrivenTransaction>*);
    void onDeleteTimer(Timer<TimerDrivenTransaction>*);

    Timer<TimerDrivenTransaction> m_workTimer;
    Timer<TimerDrivenTransaction> m_deleteTimer;
};
