#pragma once
#include <functional>

namespace platform {

// Every timer and every "now" of the system goes through this clock, so tests
// can replace real time with a test clock that only moves when told to.
class Clock {
public:
    // Seconds on a monotonic scale (never steps); used for timer fire times.
    static double monotonic();
    // Seconds since 1970-01-01 UTC; used for dates stored in files and seeds.
    static double now();

    // Switches to the test clock at the given readings. Time then stands still
    // until advance() moves both readings together.
    static void useTestClock(double monotonicStart = 1000.0, double wallStart = 1700000000.0);
    static void useRealClock();
    static bool isTestClock();
    // Moves the test clock forward and wakes every listener (run loops).
    static void advance(double seconds);

    // Listeners are told when the test clock moves; the id removes them again.
    static int addAdvanceListener(std::function<void()> listener);
    static void removeAdvanceListener(int id);
};

} // namespace platform
