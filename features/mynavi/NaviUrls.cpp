/*
 * Reduces addresses to comparable text or a cache number by plain string work, without a URL
 * parser, so malformed input still gives a result.
 */
#include "features/mynavi/NaviUrls.h"

#include <QByteArray>

namespace NaviUrls {

QString normalize(const QString& url)
{
    QString text = url.toLower();
    if (text.startsWith(QLatin1String("http://")))
        text.remove(0, 7);
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString siteOf(const QString& url)
{
    QString text = url.toLower();
    if (text.startsWith(QLatin1String("http://")))
        text.remove(0, 7);
    else if (text.startsWith(QLatin1String("https://")))
        text.remove(0, 8);
    const int slash = text.indexOf(QLatin1Char('/'));
    if (slash > 0)
        text.truncate(slash);
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon > 0)
        text.truncate(colon);
    return text;
}

bool sameSite(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const int labelsA = 1 + a.mid(1).count(QLatin1Char('.'));
    const int labelsB = 1 + b.count(QLatin1Char('.'));
    // The comparison is case-sensitive, so both hosts should come in lower-cased, as siteOf
    // returns them.
    if (labelsA == labelsB)
        return a == b;
    const QString& shorter = labelsA < labelsB ? a : b;
    const QString& longer = labelsA < labelsB ? b : a;
    return longer.endsWith(shorter, Qt::CaseInsensitive) && longer == QStringLiteral("www.") + shorter;
}

int iconHash(const QString& url)
{
    uint32_t hash = 0;
    // Bytes from 0x80 up are sign-extended before the XOR: 0xE4 enters as 0xFFFFFFE4. The product
    // wraps in 32 bits, and the result may be negative.
    for (char byte : url.toUtf8())
        hash = (hash ^ uint32_t(int32_t(static_cast<signed char>(byte)))) * 16777619u;
    return int32_t(hash);
}

} // namespace NaviUrls
