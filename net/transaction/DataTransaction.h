#pragma once
#include "net/transaction/TimerDrivenTransaction.h"

// Serves a "data:" address from the address itself.
class DataTransaction : public TimerDrivenTransaction {
public:
    using TimerDrivenTransaction::TimerDrivenTransaction;

protected:
    ~DataTransaction() override = default;
    void workTimerFired() override;

private:
    void sendFailure();
};
