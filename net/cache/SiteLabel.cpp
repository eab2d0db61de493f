/*
 * Reduces a host, or the host of an address, to the single label that groups hosts into a site,
 * and checks whether such a label can name a folder.
 */
#include "net/cache/SiteLabel.h"

#include <QStringList>
#include <QUrl>

namespace {
const char* const kGenericNames[] = {
    "com", "net", "org", "edu", "info", "gov", "mobi", "jobs", "asia", "biz", "name",
    "pro", "aero", "cat", "coop", "int", "mil", "museum", "tel", "travel", "post", "xxx",
};

bool isGenericName(const QString& part)
{
    for (const char* name : kGenericNames) {
        if (part.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
} // namespace

QString siteLabelOfHost(const QString& host)
{
    QStringList parts = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
        return QString();
    parts.removeLast();
    // At most one generic name goes. For "com.cn" that uses up the parts, and the answer is null.
    if (isGenericName(parts.last()))
        parts.removeLast();
    if (parts.isEmpty())
        return QString();
    return parts.last();
}

QString siteLabelOfUrl(const QString& url)
{
    return siteLabelOfHost(QUrl(url).host());
}

bool isSafeSiteFolderName(const QString& label)
{
    // The length limit counts UTF-16 units, not bytes.
    if (label.isEmpty() || label.size() > 255 || label == QLatin1String(".") || label == QLatin1String(".."))
        return false;
    for (QChar c : label) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}
