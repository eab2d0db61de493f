/*
 * Decides when memory is low and how large the cache may be, and passes release requests to the
 * engine. The pure rules take their figures as arguments; the overloads without them fetch the
 * figures from SystemMemory and the thresholds from the MemoryPressure singleton. Its mutex guards
 * the thresholds and the control pointer.
 */
#include "foundation/device/MemoryPressure.h"

#include "foundation/device/SystemMemory.h"

#include <cstdint>

namespace {
constexpr int64_t kMiB = 1048576;
}

bool isMemoryLow(double residentMB, double physicalMB, const MemoryThresholds& thresholds)
{
    // With the default thresholds and 512 MB physical, low starts above 150; with 220 MB it starts
    // above 110, half of physical. A physical size of 0, meaning unknown, makes every resident
    // size above the floor low.
    return residentMB > thresholds.floorMB && (residentMB > physicalMB / 2 || residentMB > thresholds.ceilingMB);
}

int cacheCapacityForAvailableMemory(int availableBytes)
{
    const int64_t a = availableBytes;
    double share = 0.15;
    if (a >= 200 * kMiB)
        share = 0.30;
    else if (a >= 100 * kMiB)
        share = 0.25;
    else if (a >= 50 * kMiB)
        share = 0.20;
    const int64_t c = static_cast<int64_t>(double(a) * share);
    // The minimum matters only in the lowest band: 12 MiB at 15 % would give 1.8 MiB and is raised
    // to 5 MiB, while 8 MiB keeps its 1.2 MiB.
    if (c < 5 * kMiB && a > 10 * kMiB)
        return static_cast<int>(5 * kMiB);
    return static_cast<int>(c);
}

MemoryPressure& MemoryPressure::instance()
{
    static MemoryPressure pressure;
    return pressure;
}

MemoryThresholds MemoryPressure::thresholds() const
{
    std::lock_guard lock(m_mutex);
    return m_thresholds;
}

void MemoryPressure::setThresholds(const MemoryThresholds& thresholds)
{
    std::lock_guard lock(m_mutex);
    m_thresholds = thresholds;
}

void MemoryPressure::setCacheControl(IEngineCacheControl* control)
{
    std::lock_guard lock(m_mutex);
    m_cacheControl = control;
}

IEngineCacheControl* MemoryPressure::cacheControl() const
{
    std::lock_guard lock(m_mutex);
    return m_cacheControl;
}

void getMemoryStatistics(int& total, int& available)
{
    // Zeroed first, because a failed statistics read leaves the array as it is; both results are
    // then 0, and so is the cache capacity.
    int figures[2] = {0, 0};
    SystemMemory::instance().getSystemMemoryInfo(figures);
    total = figures[0];
    available = figures[1];
}

bool isMemoryLow()
{
    SystemMemory& memory = SystemMemory::instance();
    return isMemoryLow(memory.residentMemoryMB(), memory.physicalMemoryMB(), MemoryPressure::instance().thresholds());
}

bool isMemoryLowForCache()
{
    return isMemoryLow();
}

bool isMemorySufficient(int kind)
{
    // Any other kind is answered without reading the memory figures.
    return kind != 0 || !isMemoryLow();
}

int cacheCapacityForAvailableMemory()
{
    int total = 0, available = 0;
    getMemoryStatistics(total, available);
    return cacheCapacityForAvailableMemory(available);
}

void pruneMemoryCache()
{
    // The lock is released before the control is called, so the control may use MemoryPressure
    // itself. It must stay alive for the whole call.
    if (IEngineCacheControl* control = MemoryPressure::instance().cacheControl())
        control->pruneDecodedData();
}

void pruneMemoryCacheNow()
{
    if (IEngineCacheControl* control = MemoryPressure::instance().cacheControl())
        control->pruneNow();
}

void releasePageCacheAndPrune()
{
    if (IEngineCacheControl* control = MemoryPressure::instance().cacheControl()) {
        // Cached pages are handed over before the prune, and both calls go to the same control
        // because the pointer is read once.
        control->releasePageCache();
        control->pruneNow();
    }
}
