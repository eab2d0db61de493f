#pragma once
#include <QString>
#include <cstdint>

// One parsed cookie. The files keep name, value, domain, path, the two flags
// and the expiry; port and version only count in the size estimate.
struct CookieRecord {
    QString name;
    QString value;
    QString domain; // begins with "."
    QString path;   // non-empty after parsing
    QString port;
    int64_t expiry = 0; // seconds since 1970 UTC; 0: until the program ends
    int32_t version = 0;
    bool discard = false;
    bool secure = false;
    bool httpOnly = false;
};
