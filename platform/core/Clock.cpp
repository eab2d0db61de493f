/*
 * Reads time from the system's clocks or, while the test flag is set, from two readings that only
 * useTestClock() and advance() change. The state shared by all threads sits in one object: the
 * atomic flag is read without the lock, the readings, listeners and next id under it.
 */
#include "platform/core/Clock.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>

namespace platform {

namespace {

struct ClockState {
    std::mutex mutex;
    std::atomic<bool> test { false };
    double testMonotonic = 0;
    double testWall = 0;
    int nextId = 1;
    std::map<int, std::function<void()>> listeners;
};

ClockState& state()
{
    static ClockState* s = new ClockState; // lives to process exit: threads may read it late
    return *s;
}

} // namespace

double Clock::monotonic()
{
    ClockState& s = state();
    if (s.test.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.testMonotonic;
    }
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double Clock::now()
{
    ClockState& s = state();
    if (s.test.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(s.mutex);
        return s.testWall;
    }
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

void Clock::useTestClock(double monotonicStart, double wallStart)
{
    ClockState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.testMonotonic = monotonicStart;
        s.testWall = wallStart;
    }
    // Set last, so that a thread that sees the flag also finds the new readings in place.
    s.test.store(true, std::memory_order_release);
}

void Clock::useRealClock()
{
    state().test.store(false, std::memory_order_release);
}

bool Clock::isTestClock()
{
    return state().test.load(std::memory_order_acquire);
}

void Clock::advance(double seconds)
{
    ClockState& s = state();
    std::map<int, std::function<void()>> listeners;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Zero or a negative step moves nothing but still calls the listeners.
        if (seconds > 0) {
            s.testMonotonic += seconds;
            s.testWall += seconds;
        }
        // The listeners run from a copy with the mutex free, since they may call back into this
        // class and the mutex is not recursive. One removed meanwhile by another thread can still
        // be called from the copy.
        listeners = s.listeners;
    }
    for (auto& [id, listener] : listeners)
        listener();
}

int Clock::addAdvanceListener(std::function<void()> listener)
{
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int id = s.nextId++;
    s.listeners.emplace(id, std::move(listener));
    return id;
}

void Clock::removeAdvanceListener(int id)
{
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.listeners.erase(id);
}

} // namespace platform
