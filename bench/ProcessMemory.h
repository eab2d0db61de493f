#pragma once
#include <cstdio>
#include <cstdlib>
#include <deque>

// This process's resident memory in KiB (/proc/self/statm), 0 when unknown.
inline long residentKib()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4;
}

// Resident memory once it has stopped moving, read the same way in every
// program compared: memory goes back in late steps after the last page has
// loaded (the engine's collector and cache timers, idle sweeps, malloc giving
// back its top), at moments that differ from program to program, so a reading
// at a fixed moment can catch one mid-release. Reads every 250 ms while
// `serve(seconds)` runs the program's own loop and answers the last reading
// once the readings of the last 3 s lie within 1 MiB (at the latest after 30 s).
template <typename Serve>
long settledResidentKib(Serve serve)
{
    constexpr double kStep = 0.25;
    constexpr std::size_t kWindow = 13; // 3 s of steps
    constexpr long kStillKib = 1024;
    constexpr int kMaxSteps = 120;
    std::deque<long> last { residentKib() };
    for (int step = 0; step < kMaxSteps; ++step) {
        serve(kStep);
        last.push_back(residentKib());
        if (last.size() > kWindow)
            last.pop_front();
        if (last.size() == kWindow) {
            long low = last.front(), high = last.front();
            for (long kib : last) {
                low = kib < low ? kib : low;
                high = kib > high ? kib : high;
            }
            if (high - low <= kStillKib)
                break;
        }
    }
    return last.back();
}
