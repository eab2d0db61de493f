#pragma once
#include "net/transaction/TimerDrivenTransaction.h"

// Answers every scheme that no other transaction serves: a null failure,
// no response, no page.
class ErrorTransaction : public TimerDrivenTransaction {
public:
    using TimerDrivenTransaction::TimerDrivenTransaction;

protected:
    ~ErrorTransaction() override = default;
    void workTimerFired() override;
};
