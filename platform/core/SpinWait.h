#pragma once
#include <chrono>
#include <cstdint>
#include <thread>

namespace platform {

// A short, bounded busy wait for something another running thread is about to
// do. Cheaper than sleeping and being woken when the answer comes within
// microseconds; callers fall back to their blocking wait when it answers
// false. It pauses the CPU between tests and yields now and then, so a thread
// sharing the core still runs.
template <typename Done>
bool spinUntil(Done done, std::chrono::nanoseconds limit)
{
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 1;; ++i) {
        if (done())
            return true;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
        if (i % 64 == 0) {
            if (std::chrono::steady_clock::now() - start >= limit)
                return done();
            std::this_thread::yield();
        }
    }
}

} // namespace platform
