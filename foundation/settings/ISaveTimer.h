#pragma once
#include <functional>

// The settings manager's one-shot save timer. The system's timer runs on the
// owning thread's run loop; a zero delay fires on the loop's next turn.
class ISaveTimer {
public:
    virtual ~ISaveTimer() = default;
    // Starts the timer, replacing a pending start.
    virtual void startOneShot(double delaySeconds) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};
