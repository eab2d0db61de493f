#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include <utility>

class SharedTimer;
class TimerBase;

// The Timer registry of one thread, created with the thread's first timer.
// On the engine thread it runs on the engine's Qt loop, elsewhere on the
// thread's platform::RunLoop; either way timers fire on the thread that
// created them. Each tick fires the due timers in fire-time order for at
// most 0.15 s and leaves the rest for the next tick.
class ThreadTimers {
public:
    static constexpr double maxDurationOfFiringTimers = 0.15;

    static ThreadTimers& current();
    ~ThreadTimers();

    // Run on the engine thread before and after each tick (the command
    // queue's critical pass).
    static void setCriticalPassHook(void (*hook)());

    size_t activeCount() const { return m_heap.size(); }

private:
    friend class TimerBase;
    ThreadTimers();
    void schedule(TimerBase* timer);
    void unschedule(TimerBase* timer);
    void updateSharedTimer();
    static void sharedTimerFired();
    void sharedTimerFiredInternal();

    using Key = std::pair<std::pair<double, uint64_t>, TimerBase*>;
    std::set<Key> m_heap;
    std::unique_ptr<SharedTimer> m_sharedTimer;
    bool m_engineThread;
    bool m_firing = false;
    uint64_t m_nextSequence = 1;
};
