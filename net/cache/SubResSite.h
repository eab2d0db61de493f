#pragma once
#include <QString>
#include <cstdint>
#include <map>

// One stored sub-resource of a site.
struct SubResEntry {
    uint32_t type = 0; // CachedResourceType
    uint32_t size = 0;
    double expiry = 0;
    QString url;
    QString encoding;
    uint8_t noCache = 0;

    // Also the record's length in the site's metadata file.
    uint32_t recordSize() const { return uint32_t(url.size() + encoding.size() + 33); }
    uint32_t accountedBytes() const { return recordSize() + size; }
};

// The cached resources of all hosts that share one site label. Until its
// metadata file is read, bytes and count come from "index.idx".
struct SubResSite {
    QString site;
    bool dirty = false;
    bool loaded = false;
    uint32_t bytes = 0;
    uint32_t count = 0;
    std::map<QString, SubResEntry> entries;
};
