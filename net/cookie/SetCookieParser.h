#pragma once
#include "net/cookie/CookieRecord.h"
#include <QString>
#include <QUrl>
#include <cstdint>

// One Set-Cookie value (or one document.cookie assignment) for a URL into a
// record with its default domain and path; false when an expiry attribute
// cannot be read. "now" is the time relative expiries count from.
bool parseSetCookie(CookieRecord& record, const QUrl& url, const QString& value, int64_t now);
// Whether the URL's host may set a cookie for the record's domain: the host
// itself or a dot-aligned suffix of it.
bool validateCookieDomain(const CookieRecord& record, const QUrl& url);
// A cookie date ("Wed, 09 Jun 2021 10:18:14 GMT", "Wednesday, 09-Jun-21 ...",
// asctime order) as seconds since 1970 UTC; years before 1970 count as 1970.
bool parseCookieDate(const QString& text, int64_t& seconds);
