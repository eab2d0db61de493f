#pragma once
#include <QString>

// How the navigation page compares addresses. Pure functions.
namespace NaviUrls {
// Lower-cased, without a leading "http://" and one final "/".
QString normalize(const QString& url);
// The host part: lower-cased, scheme ("http://", else "https://") dropped,
// cut at the first "/" and then the first ":" (each not at position 0).
QString siteOf(const QString& url);
// A host and the same host with "www." in front are one site.
bool sameSite(const QString& a, const QString& b);
// The cache file number of an address: FNV-style over its UTF-8 bytes as
// signed bytes.
int iconHash(const QString& url);
}
