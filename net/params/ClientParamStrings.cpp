// The client parameter strings of VqPageBusinessManager: the "vq_param_str="
// and "vq_support_flash=" expansions, the "Vqcpara" string and who gets it.
#include "net/codec/Md5Context.h"
#include "net/params/VqPageBusinessManager.h"
#include "net/params/DomainSuffix.h"
#include <QUrl>

namespace {

// The value is encoded as UTF-8 percent bytes, so an "&", "=" or "#" inside it cannot end the
// parameter or start a new one. The result is plain ASCII, which makes the Latin-1 conversion
// lossless.
QString escaped(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString screenSize(const ClientIdentity& id)
{
    return QStringLiteral("%1x%2").arg(id.screenWidth).arg(id.screenHeight);
}

// The identity's own ua wins, and the settings manager's User-Agent stands in when it is empty.
// The "mi" row of the table reads the identity directly and has no such fallback.
QString userAgentOf(const ClientParamValues& v)
{
    return v.identity.ua.isEmpty() ? v.userAgent : v.identity.ua;
}

// The value of a built-in code; false for a code outside the table.
bool tableValue(const QString& code, const ClientParamValues& v, QString& key, QString& value)
{
    const ClientIdentity& id = v.identity;
    const struct {
        const char* code;
        QString value;
    } table[] = {
        { "dn", id.dn }, { "fr", id.fr }, { "sn", id.sn }, { "pf", id.pfid }, { "bi", id.bid },
        { "ve", id.ver }, { "ss", screenSize(id) }, { "cp", id.cpParam }, { "mi", id.ua },
        { "ch", QString() }, { "os", QString() }, { "la", id.lang }, { "bt", id.btype },
        { "bm", id.bmode }, { "pr", id.prd }, { "pv", id.pver }, { "nt", QStringLiteral("99") },
        { "li", id.li }, { "gi", id.gi }, { "wi", id.wi },
    };
    for (const auto& row : table) {
        if (code != QLatin1String(row.code))
            continue;
        // "ch" and "os" are known codes that send nothing. They return true with an empty key, so
        // on an own host expandVqParamStr passes over them without looking for an extension
        // record.
        const bool silent = code == QLatin1String("ch") || code == QLatin1String("os");
        key = silent ? QString() : QStringLiteral("&") + code + QLatin1Char('=');
        value = silent ? QString() : escaped(row.value);
        return true;
    }
    return false;
}

// Gives the index of the next "&", else of the "#", else the length of the URL. It is always a
// valid insertion point, and with no further parameter the new text lands before the fragment.
int parameterEnd(const QString& url, int from)
{
    int end = url.indexOf(QLatin1Char('&'), from);
    if (end < 0)
        end = url.indexOf(QLatin1Char('#'), from);
    return end < 0 ? url.size() : end;
}

} // namespace

// Appends one parameter per two-letter code right behind the marker's own parameter, which stays
// in the URL. For an own host, "?vq_param_str=dnve" becomes "?vq_param_str=dnve&dn=...&ve=...".
// Null means there was no marker; a URL whose codes yield nothing comes back unchanged.
QString VqPageBusinessManager::expandVqParamStr(const QString& input) const
{
    static const QString marker = QStringLiteral("vq_param_str=");
    QString url = input;
    const int w = url.indexOf(marker);
    if (w < 0)
        return QString();
    const QString host = QUrl(url).host();
    // The client's own values go only to the maker's hosts.
    const bool own = isOwnHost(host);
    const ClientParamValues v = values();
    int end = parameterEnd(url, w);
    // The codes are copied out before the loop, so replacing text in the URL does not disturb the
    // walk through them.
    QString codes = url.mid(w + marker.size(), end - w - marker.size());
    QString added;
    // Codes are taken two characters at a time, and a single character left at the end is ignored:
    // "dnv" expands dn alone.
    while (codes.size() >= 2) {
        const QString c = codes.left(2);
        codes.remove(0, 2);
        QString key, value;
        const bool inTable = tableValue(c, v, key, value);
        // An extension record is consulted for a code outside the table, for a foreign host, and
        // for a built-in key that is already present. Without a matching record the key stays
        // empty and the code is skipped, so "dndn" adds dn once and a foreign host gets no
        // built-in value.
        if (!inTable || !own || (!key.isEmpty() && (added.contains(key) || url.contains(key)))) {
            key.clear();
            value = extValueForHost(host, c);
            if (!value.isEmpty()) {
                key = QStringLiteral("&") + c + QLatin1Char('=');
                value = escaped(value);
            }
        }
        if (key.isEmpty())
            continue;
        const int existing = url.indexOf(key);
        // Only an extension value can get here with its key already in the URL, since a built-in
        // key found there was dropped above. It overwrites the old value in place instead of
        // adding a second parameter.
        if (!value.isEmpty() && existing >= 0) {
            const int stop = parameterEnd(url, existing + key.size());
            url.replace(existing, stop - existing, key + value);
            end = parameterEnd(url, w);
        } else {
            // A built-in code with an empty value is still appended, as "&sn=" for example, while
            // an extension record with an empty value was skipped above.
            added += key + value;
        }
    }
    url.insert(end, added);
    return url;
}

QString VqPageBusinessManager::expandSupportFlash(const QString& input) const
{
    static const QString marker = QStringLiteral("vq_support_flash=");
    QString url = input;
    const int b = url.indexOf(marker);
    // The test for "dn=" also keeps a URL that was already expanded from being expanded again,
    // because the inserted text contains it.
    if (b < 0 || url.contains(QLatin1String("dn=")) || !isOwnHost(QUrl(url).host()))
        return QString();
    const ClientParamValues v = values();
    const ClientIdentity& id = v.identity;
    // The names differ in part from the two-letter codes of the table: the version goes out as
    // "ver" and the user agent as "ua", not as "ve" and "mi".
    url.insert(parameterEnd(url, b),
        QStringLiteral("&dn=") + escaped(id.dn) + QStringLiteral("&ss=") + escaped(screenSize(id)) + QStringLiteral("&ver=") + escaped(id.ver)
            + QStringLiteral("&pf=") + escaped(id.pfid) + QStringLiteral("&ua=") + escaped(userAgentOf(v)));
    return url;
}

QString VqPageBusinessManager::vqcparaValue(bool encoded)
{
    // The encoded form is returned as first built, so later changes of the client's values do not
    // show in it. The plain form is built anew on each call.
    if (encoded && m_encodedClientParams.size() > 24)
        return m_encodedClientParams;
    const ClientParamValues v = values();
    const ClientIdentity& id = v.identity;
    // The order and the empty fields are part of the hashed text, so moving or dropping an entry
    // changes the vcode. Of these values only cp is percent-encoded; the others go in as they are.
    const QString pairs[] = {
        QStringLiteral("ver=") + id.ver,
        QStringLiteral("sn=") + id.sn,
        QStringLiteral("cver=None"),
        QStringLiteral("width=%1").arg(id.screenWidth),
        QStringLiteral("height=%1").arg(id.screenHeight),
        QStringLiteral("ua=") + userAgentOf(v),
        QStringLiteral("ip=") + m_config.clientIp,
        QStringLiteral("nbr="),
        QStringLiteral("fr=") + id.fr,
        QStringLiteral("ln=zh_CN"),
        QStringLiteral("disp="),
        QStringLiteral("feature_bit1=10109"),
        QStringLiteral("pfid=") + id.pfid,
        QStringLiteral("cp=") + escaped(id.cpParam),
        QStringLiteral("mdn="),
        QStringLiteral("sms_no="),
        QStringLiteral("ss=") + screenSize(id),
        QStringLiteral("bid=") + id.bid,
        QStringLiteral("via="),
        QStringLiteral("imei=") + id.imei,
        QStringLiteral("bseq=") + id.buildStamp,
        QStringLiteral("innerip="),
        QStringLiteral("imsi=") + id.imsi,
        QStringLiteral("prd=") + id.prd,
        QStringLiteral("bmode=") + id.bmode,
        QStringLiteral("btype=") + id.btype,
        QStringLiteral("lang=") + id.lang,
        QStringLiteral("pver=") + id.pver,
    };
    QStringList list;
    for (const QString& p : pairs)
        list << p;
    QString text = list.join(QChar(0x60));

    // The token is hashed behind the text but never added to it, so a receiver needs the same
    // token to recompute the vcode. The hash covers the pairs up to pver, without the separator
    // that precedes "vcode=".
    const QByteArray signedBytes = text.toUtf8() + m_config.vcodeToken;
    Md5Context md5;
    md5Init(&md5);
    md5Update(&md5, signedBytes.constData(), unsigned(signedBytes.size()));
    // The vcode is the first 8 of the 32 hexadecimal digits of the MD5, in lower case.
    text += QChar(0x60) + QStringLiteral("vcode=") + md5HexDigest(&md5).toLower().left(8);
    if (!encoded)
        return text;
    m_encodedClientParams = QString::fromLatin1(text.toUtf8().toBase64());
    return m_encodedClientParams;
}

// Static files are ruled out first, then the host decides. Hosts under the primary domain get the
// header unless they are excluded; hosts elsewhere, the other own domains included, need an entry
// in the test list.
bool VqPageBusinessManager::wantsClientParamHeader(const QString& url) const
{
    // The ending is compared with the whole URL and in exact case, so "/a.png" is ruled out but
    // "/a.png?x=1" goes on to the host rules.
    for (const char* ending : { ".gif", ".jpg", ".png", ".css", ".js", ".jpeg" }) {
        if (url.endsWith(QLatin1String(ending)))
            return false;
    }
    const QString host = QUrl(url).host().toLower();
    // The emptiness check must come first: a manager created without a configuration has no
    // domains, and first() requires a non-empty list.
    if (!m_config.ownDomains.isEmpty() && endsOnDotBoundary(host, m_config.ownDomains.first()))
        return !endsOnDotBoundaryOfAny(host, m_config.headerExcludedHosts);
    return endsOnDotBoundaryOfAny(host, m_config.headerTestHosts);
}

bool VqPageBusinessManager::takesParamCookieBySuffix(const QString& host) const
{
    // The prefix test below is case-sensitive and needs the lower-case host; the suffix match
    // would not.
    const QString h = host.toLower();
    for (const char* prefix : { "bbs.", "www.", "wap." }) {
        if (h.startsWith(QLatin1String(prefix)))
            return false;
    }
    return endsOnDotBoundaryOfAny(h, m_config.cookieDomains);
}
