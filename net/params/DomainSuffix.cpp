/*
 * Compares a host with domain suffixes by whole labels, once for a single suffix and once for a
 * list.
 */
#include "net/params/DomainSuffix.h"

bool endsOnDotBoundary(const QString& host, const QString& suffix)
{
    QString bare = suffix;
    if (bare.startsWith(QLatin1Char('.')))
        bare.remove(0, 1);
    // An empty suffix would otherwise match an empty host and any host ending in a dot.
    if (bare.isEmpty())
        return false;
    if (host.compare(bare, Qt::CaseInsensitive) == 0)
        return true;
    // The size check keeps the index valid: 13 - 11 - 1 = 1 for "a.example.com" under
    // "example.com".
    return host.size() > bare.size() && host.endsWith(bare, Qt::CaseInsensitive)
        && host.at(host.size() - bare.size() - 1) == QLatin1Char('.');
}

bool endsOnDotBoundaryOfAny(const QString& host, const QStringList& suffixes)
{
    for (const QString& s : suffixes) {
        if (endsOnDotBoundary(host, s))
            return true;
    }
    return false;
}
