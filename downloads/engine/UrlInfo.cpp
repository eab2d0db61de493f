/*
 * Splits a download URL into port, host, path and file name, and percent-escapes a URL for the
 * request. The parts describe the effective URL, so setting either the request URL or the redirect
 * target parses again, while the constructor only stores and leaves the first parse to fileName().
 */
#include "downloads/engine/UrlInfo.h"
#include "downloads/engine/DownloadFileTypes.h"

#include <QByteArray>

UrlInfo::UrlInfo(const QString& url, const QString& referrer)
    : m_requestUrl(url)
    , m_refUrl(referrer)
{
}

void UrlInfo::parse()
{
    QString url = effectiveUrl();
    m_port = url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ? 443 : 80;
    const int scheme = url.indexOf(QLatin1String("://"));
    // The limit of 8 keeps a "://" deep inside the URL, such as one in a query, from being cut at
    // as the scheme.
    if (scheme >= 0 && scheme <= 8)
        url = url.mid(scheme + 3);
    const int slash = url.indexOf(QLatin1Char('/'));
    QString host = slash >= 0 ? url.left(slash) : url;
    const QString path = slash >= 0 ? url.mid(slash) : QString();
    const int colon = host.indexOf(QLatin1Char(':'), 1);
    if (colon > 0) {
        bool ok = false;
        const uint port = host.mid(colon + 1).toUInt(&ok);
        // Port text that is empty or no number leaves 0, not the scheme's default.
        m_port = ok ? port : 0;
        host.truncate(colon);
    }
    m_hostUrl = host;
    m_path = path.isEmpty() ? QStringLiteral("/") : path;
    m_fileName.clear();
    if (!m_path.isEmpty()) {
        const int query = m_path.indexOf(QLatin1Char('?'));
        // The name comes from the path; fileNameFromPath cuts at the "?".
        const QString name = safeDownloadName(fileNameFromPath(query >= 0 ? m_path.left(query) : m_path, QString()));
        if (!name.isEmpty())
            m_fileName = name;
    }
}

QString UrlInfo::fileName()
{
    if (m_fileName.isEmpty() && !m_requestUrl.isEmpty())
        parse();
    return m_fileName;
}

void UrlInfo::setRequestUrl(const QString& url)
{
    m_requestUrl = url;
    // effectiveUrl() prefers the temporary URL, so an old one would hide the new request URL.
    m_tempRequestUrl.clear();
    parse();
}

void UrlInfo::setTempUrl(const QString& url)
{
    m_tempRequestUrl = url;
    parse();
}

QString downloadRequestUrl(const QString& url)
{
    const int scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return url;
    const int slash = url.indexOf(QLatin1Char('/'), scheme + 3);
    if (slash < 0)
        return url;
    int query = url.indexOf(QLatin1Char('?'), slash);
    if (query < 0)
        query = url.size();
    const QByteArray head = url.left(query).toUtf8();
    QByteArray out;
    out.reserve(head.size());
    for (const char c : head) {
        const unsigned char b = static_cast<unsigned char>(c);
        // "%" (0x25) passes through, so escapes already present are not doubled; "b c" becomes
        // "b%20c".
        if (b <= 0x20 || b == 0x22 || b == 0x23 || b == 0x3C || b == 0x3E || b >= 0x7F) {
            out.append('%');
            out.append("0123456789ABCDEF"[b >> 4]);
            out.append("0123456789ABCDEF"[b & 0xF]);
        } else {
            out.append(c);
        }
    }
    return QString::fromUtf8(out) + url.mid(query);
}
