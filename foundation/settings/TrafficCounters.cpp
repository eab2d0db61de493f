/*
 * Adds transfers to counters 0 to 3 and savings to counters 4 to 7.
 */
#include "foundation/settings/TrafficCounters.h"

void TrafficCounters::addTransferredBytes(int64_t bytes)
{
    const double kilobytes = double(bytes) / 1024.0;
    // Relaxed order is enough: the counters publish no other data, and each addition is atomic by
    // itself.
    for (int i = 0; i < 4; ++i)
        m_counters[i].fetch_add(kilobytes, std::memory_order_relaxed);
}

void TrafficCounters::addSavedBytes(double difference)
{
    if (difference <= 0)
        return;
    for (int i = 4; i < kCount; ++i)
        m_counters[i].fetch_add(difference, std::memory_order_relaxed);
}

double TrafficCounters::value(int index) const
{
    return index >= 0 && index < kCount ? m_counters[index].load(std::memory_order_relaxed) : 0;
}
