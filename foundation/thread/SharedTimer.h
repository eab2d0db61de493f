#pragma once

// The one platform timer that drives all Timer objects of a thread. Fire
// times are seconds on platform::Clock::monotonic().
class SharedTimer {
public:
    virtual ~SharedTimer() = default;
    virtual void setFiredFunction(void (*function)()) = 0;
    // Replaces any pending fire; a time in the past fires on the next loop pass.
    virtual void setFireTime(double monotonicSeconds) = 0;
    virtual void stop() = 0;
};

// On the engine thread: a Qt timer on its event loop.
SharedTimer* createMainThreadSharedTimer();
// On any other thread: a one-shot timer of the thread's platform::RunLoop.
SharedTimer* createShellThreadSharedTimer();
