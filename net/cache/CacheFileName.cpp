/*
 * Hashes an address two UTF-16 units at a time and writes the result in decimal. Changing a
 * constant or shift changes the names, and files stored under the old ones are no longer found.
 */
#include "net/cache/CacheFileName.h"

uint32_t cacheStringHash(const QString& text)
{
    const ushort* units = text.utf16();
    int pairs = text.size() / 2;
    const bool odd = text.size() % 2;
    uint32_t hash = 0x9E3779B9u;
    for (; pairs > 0; --pairs, units += 2) {
        hash += units[0];
        const uint32_t mixed = (uint32_t(units[1]) << 11) ^ hash;
        hash = (hash << 16) ^ mixed;
        hash += hash >> 11;
    }
    // "abc" is one pair and this single unit.
    if (odd) {
        hash += units[0];
        hash ^= hash << 11;
        hash += hash >> 17;
    }
    // Final avalanche, so that nearby addresses spread over the whole range.
    hash ^= hash << 3;
    hash += hash >> 5;
    hash ^= hash << 2;
    hash += hash >> 15;
    hash ^= hash << 10;
    hash &= 0x7FFFFFFFu;
    // Zero is replaced, so results run from 1 to 0x7FFFFFFF.
    return hash ? hash : 0x40000000u;
}

QString cacheFileName(const QString& url)
{
    return QString::number(cacheStringHash(url));
}
