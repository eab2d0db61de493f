/*
 * Tells local addresses by the text before the first colon; one without a colon is not local.
 */
#include "net/cache/CacheScheme.h"

bool isLocalSchemeForCache(const QString& url)
{
    const int colon = url.indexOf(QLatin1Char(':'));
    const QString scheme = colon >= 0 ? url.left(colon) : QString();
    return scheme.startsWith(QLatin1String("file"), Qt::CaseInsensitive)
        || scheme.startsWith(QLatin1String("ext"), Qt::CaseInsensitive);
}
