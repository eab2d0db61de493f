#pragma once
#include "foundation/device/MemoryPressure.h"

// The engine's memory caches as the memory checks release them, and the
// process-wide capacities the engine windows give them. QtWebKit prunes its
// object cache when its capacities change and empties its page cache when
// it may keep no page, so a release lowers them for a moment and puts the
// kept values back. Engine thread only.
class EngineCacheControlVq : public IEngineCacheControl {
public:
    static EngineCacheControlVq& instance();

    void setObjectCacheCapacities(int minDeadBytes, int maxDeadBytes, int totalBytes);
    void setMaximumPagesInCache(int pages);
    int maximumPagesInCache() const { return m_pages; }

    void pruneDecodedData() override;
    void pruneNow() override;
    void releasePageCache() override;

private:
    int m_minDead = 0;
    int m_maxDead = 0;
    int m_total = 0;
    int m_pages = 0;
    bool m_capacitiesSet = false;
};
