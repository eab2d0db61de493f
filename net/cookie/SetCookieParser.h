#pragma once
#include "net/cookie/CookieRecord.h"
#include <QString>
#include <QUrl>
#include <cstdint>

// One Set-Cookie value (or one document.cookie assignment) for a URL into a
// record with its default domain and path; false when an expiry attribute
// cannot be read. "now" is the time relative expiries count from. A
// "Max-Age" of zero or less gives an expiry in the past, which deletes the
// cookie of the same name, domain and path. Names and values are byte strings:
// one character per byte, as they travel in HTTP.
bool parseSetCookie(CookieRecord& record, const QUrl& url, const QString& value, int64_t now);
// Whether the URL's host may set a cookie for the record's domain: the host
// itself or a dot-aligned suffix of it, and not a public suffix ("com",
// "co.uk", "github.io", by the system's public suffix list).
bool validateCookieDomain(const CookieRecord& record, const QUrl& url);
// Whether the domain (leading dots ignored) is a public suffix.
bool isPublicSuffix(const QString& domain);
// Whether the name and value can be stored and sent back as they are: no
// control characters (a tab aside), no ";" or "=" in the name, and at most
// maxBytes together.
bool isStorableCookieText(const CookieRecord& record, int maxBytes);
// A cookie date by the cookie-date algorithm of HTTP state management: the
// time, day, month name (any case) and year tokens in whatever order and
// form ("Wed, 09 Jun 2021 10:18:14 GMT", "Wednesday, 09-Jun-21 ...", asctime
// order), anything else ignored, as seconds since 1970 UTC (negative before
// it); false when one is missing, out of range, before 1601 or no real date.
bool parseCookieDate(const QString& text, int64_t& seconds);
