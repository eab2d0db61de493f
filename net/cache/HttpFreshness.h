#pragma once
#include <QString>

class ResourceResponse;

// The HTTP caching headers of a response, as the disk caches read them.
// Missing or unreadable values are NaN.
struct CacheHeaders {
    double date;
    double age;
    double maxAge;
    double expires;
    double lastModified;
    bool noCache = false; // Cache-Control names "no-cache" or "no-store"

    static CacheHeaders fromResponse(const ResourceResponse& response);
};

// Seconds since 1970 of an HTTP date (RFC 1123, RFC 850 or asctime form), or
// NaN when the text is none of them.
double parseHttpDate(const QString& text);

// Seconds the response stays fresh: max-age, else Expires minus Date (or
// now), else a tenth of the time since Last-Modified, else 0.
double freshnessLifetime(const CacheHeaders& headers, double now);
// Age of the response at now: the larger of the Age header and the time
// since its Date.
double currentAge(const CacheHeaders& headers, double now);
// now + lifetime - age.
double expiryTime(const CacheHeaders& headers, double now);
// The largest finite double: an entry that never goes stale.
double neverExpires();
