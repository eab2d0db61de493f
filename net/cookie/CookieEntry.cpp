/*
 * Holds one cookie and judges its size, its remaining life and whether a request gets it.
 */
#include "net/cookie/CookieEntry.h"
#include "net/cookie/CookieDomains.h"

// The record must not be null. m_size is taken once and does not follow later changes made through
// record().
CookieEntry::CookieEntry(std::unique_ptr<CookieRecord> record)
    : m_record(std::move(record))
    , m_size(sizeOf(*m_record))
{
}

uint32_t CookieEntry::sizeOf(const CookieRecord& r)
{
    return uint32_t(r.name.toUtf8().size() + r.value.toUtf8().size() + r.path.toUtf8().size() + r.port.size()
        + QString::number(r.expiry).size() + QString::number(r.version).size() + 3);
}

CookieEntry::ExpiryState CookieEntry::expiryState(int64_t now) const
{
    // With 1000 seconds left a cookie is ShortLived, with 1001 Persistent.
    if (m_record->discard || now == 0 || now > m_record->expiry)
        return Expired;
    return m_record->expiry - now > 1000 ? Persistent : ShortLived;
}

bool CookieEntry::matches(const QString& candidate, const QString& requestPath, bool documentMode, bool isHttps, int64_t now) const
{
    const CookieRecord& r = *m_record;
    if (!domainKeyFor(candidate).endsWith(r.domain, Qt::CaseInsensitive))
        return false;
    if (r.path.isEmpty() || requestPath.isEmpty() || !requestPath.startsWith(r.path))
        return false;
    // Path /a matches /a and /a/b but not /ab.
    if (requestPath.size() != r.path.size() && !r.path.endsWith(QLatin1Char('/')) && requestPath.at(r.path.size()) != QLatin1Char('/'))
        return false;
    // Expiry 0 skips this test, since expiryState would call it Expired.
    if (r.expiry != 0 && expiryState(now) == Expired)
        return false;
    if (documentMode && r.httpOnly)
        return false;
    return isHttps || !r.secure;
}
