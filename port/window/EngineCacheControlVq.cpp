/*
 * Sets QtWebKit's process-wide cache limits and keeps a copy of each, so that a release can drop a
 * limit to zero and put it back straight after. The setters have to run first, since a release
 * restores only what they stored.
 */
#include "port/window/EngineCacheControlVq.h"

#include <QWebSettings>

EngineCacheControlVq& EngineCacheControlVq::instance()
{
    static EngineCacheControlVq* control = new EngineCacheControlVq; // registered with the memory checks to exit
    return *control;
}

void EngineCacheControlVq::setObjectCacheCapacities(int minDeadBytes, int maxDeadBytes, int totalBytes)
{
    m_minDead = minDeadBytes;
    m_maxDead = maxDeadBytes;
    m_total = totalBytes;
    m_capacitiesSet = true;
    QWebSettings::setObjectCacheCapacities(minDeadBytes, maxDeadBytes, totalBytes);
}

void EngineCacheControlVq::setMaximumPagesInCache(int pages)
{
    m_pages = pages;
    QWebSettings::setMaximumPagesInCache(pages);
}

void EngineCacheControlVq::pruneDecodedData()
{
    pruneNow();
}

void EngineCacheControlVq::pruneNow()
{
    // Before setObjectCacheCapacities the kept total is 0, and going on would give the engine that
    // 0 as its capacity.
    if (!m_capacitiesSet)
        return;
    // No dead resource may stay: the cache prunes them now.
    QWebSettings::setObjectCacheCapacities(0, 0, m_total);
    QWebSettings::setObjectCacheCapacities(m_minDead, m_maxDead, m_total);
}

void EngineCacheControlVq::releasePageCache()
{
    QWebSettings::setMaximumPagesInCache(0);
    QWebSettings::setMaximumPagesInCache(m_pages);
}
