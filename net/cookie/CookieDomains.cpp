/*
 * Turns a request's host and path into the terms cookies are looked up by. domainCandidates lists
 * the domains a host may receive cookies from, domainKeyFor gives each the dotted form used by the
 * cache and the file names, and requestPathForCookies gives the path that CookieEntry::matches
 * compares. The functions share no state.
 */
#include "net/cookie/CookieDomains.h"

namespace {
const char* const kGenericSecondLevel[] = { "ed", "edu", "or", "go", "gov", "gouv", "org", "ne", "net", "co", "com", "lg", "info", "ac" };

bool isGenericSecondLevel(const QString& label)
{
    for (const char* word : kGenericSecondLevel) {
        if (label == QLatin1String(word))
            return true;
    }
    return false;
}

bool allDigits(const QString& text)
{
    // An empty text counts as all digits, so a host ending in a dot is answered whole, like
    // 192.168.0.1.
    for (QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}
}

QStringList domainCandidates(const QString& host)
{
    QStringList candidates;
    const int first = host.indexOf(QLatin1Char('.'));
    const int last = host.lastIndexOf(QLatin1Char('.'));
    if (last <= 0)
        return candidates;
    if (allDigits(host.mid(last + 1))) {
        candidates << host;
        return candidates;
    }
    int start = 0;
    for (int i = first; i >= 0 && i < last;) {
        start = i + 1;
        i = host.indexOf(QLatin1Char('.'), start);
    }
    const QString base = host.mid(start);
    if (!(base.size() >= 5 && base.size() <= 7 && isGenericSecondLevel(host.mid(start, last - start))))
        candidates << base;
    if (start > 0) {
        // lastIndexOf takes -1 as "from the end", hence the guards; a dot at index 0 adds no
        // candidate.
        for (int d = start - 2 >= 0 ? host.lastIndexOf(QLatin1Char('.'), start - 2) : -1; d > 0;
             d = d >= 1 ? host.lastIndexOf(QLatin1Char('.'), d - 1) : -1)
            candidates << host.mid(d + 1);
    }
    if (host != base)
        candidates << host;
    return candidates;
}

QString requestPathForCookies(const QUrl& url)
{
    QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty())
        return path;
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("/");
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString domainKeyFor(const QString& candidate)
{
    return candidate.startsWith(QLatin1Char('.')) ? candidate : QLatin1Char('.') + candidate;
}

bool isFileSafeDomainKey(const QString& key)
{
    if (key.size() < 2 || key.size() > 255 || !key.startsWith(QLatin1Char('.')))
        return false;
    const QString rest = key.mid(1);
    if (rest.startsWith(QLatin1Char('.')) || rest.endsWith(QLatin1Char('.')) || rest.contains(QLatin1String("..")))
        return false;
    // The key becomes part of a file name, so a path separator or a non-ASCII letter refuses it.
    for (QChar c : rest) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}
