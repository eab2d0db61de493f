#pragma once
#include <mutex>

// The two resident sizes of the low-memory test. The built-in figures were
// made for a small tablet; the settings replace them.
struct MemoryThresholds {
    double floorMB = 100;    // never low at or below this resident size
    double ceilingMB = 150;  // always low above this resident size
};

// What the memory checks release in the page engine; the engine binding
// registers its implementation.
class IEngineCacheControl {
public:
    virtual ~IEngineCacheControl() = default;
    // Releases the decoded data of live resources.
    virtual void pruneDecodedData() = 0;
    // Prunes the resource cache at once.
    virtual void pruneNow() = 0;
    // Hands every cached page to the page disk cache, oldest first.
    virtual void releasePageCache() = 0;
};

// Low when resident > floor and (resident > half of physical, or > ceiling).
bool isMemoryLow(double residentMB, double physicalMB, const MemoryThresholds& thresholds);
// The resource cache's capacity for the available bytes: 30, 25, 20 or 15 %
// by band (200, 100, 50 MiB), at least 5 MiB when more than 10 MiB is free.
int cacheCapacityForAvailableMemory(int availableBytes);

// The process's memory checks: thresholds and the engine's cache control.
class MemoryPressure {
public:
    static MemoryPressure& instance();

    MemoryThresholds thresholds() const;
    void setThresholds(const MemoryThresholds& thresholds);
    // Not owned; null removes it.
    void setCacheControl(IEngineCacheControl* control);
    IEngineCacheControl* cacheControl() const;

private:
    MemoryPressure() = default;

    mutable std::mutex m_mutex;
    MemoryThresholds m_thresholds;
    IEngineCacheControl* m_cacheControl = nullptr;
};

// The same checks over the process's own figures.
void getMemoryStatistics(int& total, int& available);
bool isMemoryLow();
bool isMemoryLowForCache();
// True for any kind but 0; for kind 0, not isMemoryLow.
bool isMemorySufficient(int kind);
int cacheCapacityForAvailableMemory();

// Releases through the registered cache control; nothing without one.
void pruneMemoryCache();
void pruneMemoryCacheNow();
void releasePageCacheAndPrune();
