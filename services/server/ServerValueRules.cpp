/*
 * Stateless tests that accept or reject a text without changing it. The address tests rest on
 * QUrl, the name tests on a scan of the characters.
 */
#include "services/server/ServerValueRules.h"
#include <QUrl>

namespace serverValue {

bool isWebAddress(const QString& address)
{
    // Strict mode rejects malformed text that QUrl's tolerant mode would repair.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isEmptyOrWebAddress(const QString& address)
{
    return address.isEmpty() || isWebAddress(address);
}

bool hasControlCharacter(const QString& text)
{
    for (QChar c : text) {
        // Tab and line breaks are caught; a space, 0x20, passes.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    }
    return false;
}

bool isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Dots inside a longer name are fine: "a..b" passes.
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !hasControlCharacter(name);
}

} // namespace serverValue
