#pragma once
#include <cstdint>
#include <sys/types.h>

class ThreadTimers;

// An engine-style member timer. It belongs to the thread that created it: it
// must be started and stopped there, and it fires there. Times are seconds on
// platform::Clock::monotonic(), so the test clock moves them.
class TimerBase {
public:
    TimerBase();
    virtual ~TimerBase();
    TimerBase(const TimerBase&) = delete;
    TimerBase& operator=(const TimerBase&) = delete;

    // Starting again replaces the pending fire.
    void start(double nextFireInterval, double repeatInterval);
    void startOneShot(double interval) { start(interval, 0); }
    void startRepeating(double interval) { start(interval, interval); }
    void stop();

    bool isActive() const { return m_nextFireTime != 0; }
    double nextFireInterval() const;
    double repeatInterval() const { return m_repeatInterval; }

protected:
    virtual void fired() = 0;

private:
    friend class ThreadTimers;
    ThreadTimers* m_timers;
    double m_nextFireTime = 0; // 0 while inactive
    double m_repeatInterval = 0;
    uint64_t m_sequence = 0;
};

template<typename TimerFiredClass>
class Timer : public TimerBase {
public:
    using TimerFiredFunction = void (TimerFiredClass::*)(Timer*);

    Timer(TimerFiredClass* object, TimerFiredFunction function)
        : m_object(object)
        , m_function(function)
    {
    }

private:
    void fired() override { (m_object->*m_function)(this); }

    TimerFiredClass* m_object;
    TimerFiredFunction m_function;
};
