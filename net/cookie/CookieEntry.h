#pragma once
#include "net/cookie/CookieRecord.h"
#include <QString>
#include <cstdint>
#include <memory>

// One stored cookie with its size estimate.
class CookieEntry {
public:
    enum ExpiryState { Expired = 0, ShortLived = 1, Persistent = 2 };

    explicit CookieEntry(std::unique_ptr<CookieRecord> record);

    const CookieRecord& record() const { return *m_record; }
    CookieRecord& record() { return *m_record; }
    uint32_t size() const { return m_size; }

    // UTF-8 bytes of name, value and path, the characters of port and of the
    // decimal expiry and version, plus 3. The domain does not count.
    static uint32_t sizeOf(const CookieRecord& record);
    // Against "now" in seconds; a cookie without expiry is Expired here
    // (it never reaches a file).
    ExpiryState expiryState(int64_t now) const;
    // Whether the cookie goes with a request for the candidate domain and
    // request path.
    bool matches(const QString& candidate, const QString& requestPath, bool documentMode, bool isHttps, int64_t now) const;

private:
    std::unique_ptr<CookieRecord> m_record;
    uint32_t m_size;
};
