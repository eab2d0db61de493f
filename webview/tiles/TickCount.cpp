#include "webview/tiles/TickCount.h"

#include "platform/core/Clock.h"

#include <atomic>
#include <cmath>
#include <mutex>
#include <sys/times.h>

namespace {

struct TickBase {
    std::mutex mutex;
    bool set = false;
    double first = 0;   // Clock::monotonic() at the first call
    uint32_t base = 0;  // ten times the clock ticks then
};

TickBase& tickBase()
{
    static TickBase* b = new TickBase; // read by threads until exit
    return *b;
}

uint32_t elapsedMs(double from, double to)
{
    // Whole milliseconds, modulo 2^32, also for spans far beyond it.
    const double ms = std::floor((to - from) * 1000.0);
    return uint32_t(uint64_t(int64_t(ms)));
}

} // namespace

uint32_t tickCountMs()
{
    TickBase& b = tickBase();
    const double now = platform::Clock::monotonic();
    std::lock_guard<std::mutex> lock(b.mutex);
    if (!b.set) {
        struct tms unused;
        b.base = uint32_t(uint64_t(times(&unused)) * 10u);
        b.first = now;
        b.set = true;
    }
    return b.base + elapsedMs(b.first, now);
}

void setTickCountForTesting(uint32_t value)
{
    TickBase& b = tickBase();
    const double now = platform::Clock::monotonic();
    std::lock_guard<std::mutex> lock(b.mutex);
    b.first = now;
    b.base = value;
    b.set = true;
}
