/*
 * Turns typed or internal text into addresses that can be loaded or shown, tells store links from
 * other links, and makes hashed identifiers. Typed text goes through addDefaultScheme and
 * strictUrl, with one more try after re-escaping. The store check compares lower-cased text with a
 * host read from the settings, and the identifiers are fresh UUIDs put through commandHash. The
 * functions keep no state between calls.
 */
#include "browser/pages/PageAddress.h"

#include "foundation/settings/CSettingManager.h"

#include <QByteArray>
#include <QDebug>
#include <QUuid>

int32_t commandHash(const QString& text)
{
    // Unsigned, because the sum must wrap; overflow of a signed type would be undefined. "ab"
    // gives 97 * 31 + 98 = 3105, and a result with the top bit set comes back negative.
    uint32_t h = 0;
    const QByteArray bytes = text.toUtf8();
    for (char c : bytes)
        h = h * 31u + static_cast<unsigned char>(c);
    return static_cast<int32_t>(h);
}

QString stripExtPrefix(const QString& text)
{
    for (const char* prefix : { "ext:a:", "ext:e:" }) {
        if (text.startsWith(QLatin1String(prefix))) {
            QString out = text;
            out.remove(QLatin1String(prefix));
            return out;
        }
    }
    if (!text.startsWith(QLatin1String("ext:")))
        return text;
    const int scheme = text.lastIndexOf(QLatin1String("://"));
    if (scheme >= 0) {
        const int colon = text.left(scheme).lastIndexOf(QLatin1Char(':'));
        return text.mid(colon + 1);
    }
    // No scheme inside: "ext:lp:lp_help" becomes "lp_help".
    return text.mid(text.lastIndexOf(QLatin1Char(':')) + 1);
}

QString addDefaultScheme(const QString& text)
{
    if (text.contains(QLatin1Char(':')) || text.startsWith(QLatin1Char('/')))
        return text;
    return QStringLiteral("http://%1").arg(text);
}

namespace {

// What a URL may hold as it stands: ASCII letters, digits, the reserved and
// unreserved marks, and well-formed percent escapes.
bool isUrlText(const QString& text)
{
    static const QByteArray marks("-._~:/?#[]@!$&'()*+,;=");
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Must come before the narrowing cast, which would turn U+0141 into 0x41, a plain "A".
        if (c.unicode() >= 0x80)
            return false;
        const char a = static_cast<char>(c.unicode());
        if ((a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z') || (a >= '0' && a <= '9') || marks.contains(a))
            continue;
        // The two digits are checked here, then pass as ordinary characters on the next rounds;
        // "100%" fails.
        if (a == '%' && i + 2 < text.size() && isxdigit(text.at(i + 1).unicode()) && isxdigit(text.at(i + 2).unicode()))
            continue;
        return false;
    }
    return true;
}

std::optional<QUrl> strictUrl(const QString& text)
{
    if (!isUrlText(text))
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace

std::optional<QUrl> urlFromAddressString(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QString full = addDefaultScheme(text);
    if (auto url = strictUrl(full))
        return url;
    const QString decoded = QUrl::fromPercentEncoding(full.toUtf8());
    const QByteArray escaped = QUrl::toPercentEncoding(decoded, "-._~:/?#[]@!$&'()*+,;=");
    if (auto url = strictUrl(QString::fromLatin1(escaped)))
        return url;
    qWarning().noquote() << QStringLiteral("*** failed to NSURLFromeAddressString:[%1]").arg(text);
    return std::nullopt;
}

QString appStoreHost()
{
    const CSettingManager* settings = CSettingManager::existingInstance();
    return settings ? settings->bundleValue(QStringLiteral("Port"), QStringLiteral("AppStoreHost")).toLower() : QString();
}

bool isAppStoreLink(const QString& text)
{
    return isAppStoreLink(text, appStoreHost());
}

bool isAppStoreLink(const QString& text, const QString& storeHost)
{
    const QString lower = text.toLower();
    if (lower.startsWith(QLatin1String("itms://")))
        return true;
    if (lower.size() <= 34)
        return false;
    // Without a configured host no web link is a store link.
    if (storeHost.isEmpty())
        return false;
    // The slash closes the host name, so a longer host that merely begins with storeHost does not
    // match.
    const QString prefix = QStringLiteral("http://%1/").arg(storeHost.toLower());
    return lower.startsWith(prefix) && lower.contains(QLatin1String("/app/")) && lower.contains(QLatin1String("?mt=8"));
}

QString makeUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

int32_t makeUuidHashId()
{
    return commandHash(makeUuid());
}

QString shortDisplayURL(const QString& text)
{
    for (const char* scheme : { "http://", "https://" }) {
        if (text.startsWith(QLatin1String(scheme))) {
            QString out = text;
            out.remove(QLatin1String(scheme));
            return out;
        }
    }
    const int sep = text.indexOf(QLatin1String("://"));
    if (sep >= 0)
        return text.mid(sep + 3);
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return text;
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        return text.mid(colon + 1);
    return text;
}
