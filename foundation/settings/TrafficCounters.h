#pragma once
#include <atomic>
#include <cstdint>

// Traffic and proxy savings in kilobytes. The engine thread adds to them from
// its transfer callbacks while the main thread reads them, so they are atomic.
class TrafficCounters {
public:
    static constexpr int kCount = 8;

    // A block of n bytes sent or received adds n / 1024 to the first four.
    void addTransferredBytes(int64_t bytes);
    // A positive saving reported by the proxy adds to the last four.
    void addSavedBytes(double difference);
    double value(int index) const;

private:
    std::atomic<double> m_counters[kCount] {};
};
