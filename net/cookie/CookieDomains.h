#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

// The domains whose cookies a host receives, shortest first: the last two
// labels (unless they are a generic second level such as "co.uk"), then each
// longer suffix, then the host itself. None for a host without a dot.
QStringList domainCandidates(const QString& host);
// The URL's decoded path as cookie paths are matched against it.
QString requestPathForCookies(const QUrl& url);
// "." + candidate, unless it already begins with ".".
QString domainKeyFor(const QString& candidate);
// Whether a domain key may name a cookie file: a leading "." and then only
// host characters (letters, digits, "-", "_", "."), no empty label.
bool isFileSafeDomainKey(const QString& key);
