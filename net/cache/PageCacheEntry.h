#pragma once
#include <QString>
#include <cstdint>

// One stored page: its address, body size, text encoding, MIME type and
// expiry (seconds since 1970).
struct PageCacheEntry {
    QString url;
    uint32_t dataSize = 0;
    QString encoding;
    QString mimeType;
    double expiry = 0;
    uint8_t noCache = 0;

    // Also the record's length in the index file.
    uint32_t recordSize() const { return uint32_t(url.size() + encoding.size() + mimeType.size() + 33); }
    uint32_t accountedBytes() const { return recordSize() + dataSize; }
};
