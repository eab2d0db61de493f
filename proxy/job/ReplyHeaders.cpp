// The header text of a reply record as the engine's response: content type
// by the record, the URL or the body, cookies and the proxy's user
// information stored, redirects handed to the engine.
#include "foundation/settings/CSettingManager.h"
#include "net/http/RedirectChains.h"
#include "net/cookie/CookieStore.h"
#include "net/transaction/MimeTypeTable.h"
#include "net/transaction/ResourceHandle.h"
#include "net/transaction/ResourceHandleClient.h"
#include "engine/page/MarkupSniff.h"
#include "proxy/job/VqproxyJob.h"
#include "proxy/userinfo/ProxyUserInfo.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <QWebFrame>

namespace {

// The text after the last slash: "/a/b.gif" gives "b.gif" and "/a/" an empty string. Without a
// slash lastIndexOf() is -1, so the whole path comes back.
QString lastPathComponent(const QUrl& url)
{
    const QString path = url.path();
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString extensionOf(const QString& name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? name.mid(dot + 1).toLower() : QString();
}

// The value ends at a quote, semicolon, comma or space, so charset="GBK" gives GBK. Without a
// match captured(1) is an empty string.
QString charsetOf(const QString& contentType)
{
    static const QRegularExpression charset(QStringLiteral("charset\\s*=\\s*[\"']?([^\"';,\\s]+)"), QRegularExpression::CaseInsensitiveOption);
    return charset.match(contentType).captured(1);
}

QString fileNameOf(const QString& disposition)
{
    static const QRegularExpression filename(QStringLiteral("filename\\*?\\s*=\\s*\"?([^\";]*)"), QRegularExpression::CaseInsensitiveOption);
    return filename.match(disposition).captured(1).trimmed();
}

} // namespace

// Goes through the header lines twice. The first pass fills a lookup that settles type, length,
// file name and redirect target; the second hands each header to the response, because the lookup
// keeps only the first of a repeated name. A redirect ends in willSendRequest(), anything else in
// didReceiveResponse(). The return value tells the caller which of these happened and is not the
// HTTP status.
int VqproxyJob::parseReplyHeaders(ResourceHandle* handle, const QByteArray& headerBytes, bool mainResource)
{
    if (!handle || !handle->client())
        return -1;
    const QUrl url = handle->firstRequest().url();
    // Latin-1 turns each byte into one character, so no byte sequence can make the conversion
    // fail.
    const QString text = QString::fromLatin1(headerBytes.constData(), headerBytes.size());
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);

    QHash<QString, QString> lookup;
    for (const QString& line : lines) {
        // The split is at the first colon only, so a value such as a URL keeps its own colons.
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString name = line.left(colon).trimmed().toLower();
        if (!lookup.contains(name))
            lookup.insert(name, line.mid(colon + 1).trimmed());
    }

    // An empty or absent header leaves the stored information as it is. The domain information is
    // filed under the host of the requested URL.
    ProxyUserInfo& info = ProxyUserInfo::shared();
    if (!lookup.value(QStringLiteral("domain-user-info")).isEmpty())
        info.setDomainInfo(url.host(), lookup.value(QStringLiteral("domain-user-info")));
    if (!lookup.value(QStringLiteral("global-user-info")).isEmpty())
        info.setGlobalInfo(lookup.value(QStringLiteral("global-user-info")));

    const QString contentType = lookup.value(QStringLiteral("content-type"));
    QString charset = charsetOf(contentType);
    static const QRegularExpression typeEnd(QStringLiteral("[;,]|charset"), QRegularExpression::CaseInsensitiveOption);
    // Cuts at the first semicolon, comma or the word charset: "Text/HTML; charset=gbk" gives
    // "text/html", and so does "text/htmlcharset=gbk" with its separator left out. An absent
    // header gives an empty type, which is filled in below.
    QString mime = contentType.left(std::max(0, int(contentType.indexOf(typeEnd)) >= 0 ? int(contentType.indexOf(typeEnd)) : int(contentType.size())))
                       .remove(QRegularExpression(QStringLiteral("\\s"))).toLower();
    if (contentType.trimmed().startsWith(QLatin1String("charset"), Qt::CaseInsensitive)) {
        mime.clear();
        charset = charsetOf(QLatin1Char(' ') + contentType);
    }
    const QString last = lastPathComponent(url);
    // A text file stays "text/plain" whatever its name: a type picked by its
    // extension could make its content run as script in the site's origin.
    if (mime.isEmpty()) {
        // A last component without a dot, as in "/news/" or "/show", is taken for a page.
        if (!last.contains(QLatin1Char('.'))) {
            mime = QStringLiteral("text/html");
        } else {
            mime = MimeTypeTable::typeForExtension(extensionOf(last)).toLower();
            if (mime.isEmpty() && sniffMarkupBody(headerBytes.constData(), size_t(headerBytes.size())))
                mime = QStringLiteral("text/html");
        }
    }

    // Only a name the reply gives: the engine binding treats any suggested
    // name as an attachment, and a page is not one.
    const QString fileName = fileNameOf(lookup.value(QStringLiteral("content-disposition")));
    bool lengthOk = false;
    const qint64 length = lookup.value(QStringLiteral("content-length")).toLongLong(&lengthOk);

    ResourceResponse response(url);
    response.setMimeType(mime);
    response.setExpectedContentLength(lengthOk ? length : 0);
    response.setTextEncodingName(charset);
    response.setSuggestedFilename(fileName);
    // Stands unless the first line has no colon and holds two spaces to parse a status from.
    response.setHttpStatusCode(200);

    CookieStore& cookies = CookieStore::instance();
    // Repeated Set-Cookie lines each reach the cookie store here; the lookup would have kept just
    // the first.
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            const QString name = line.left(colon);
            const QString value = line.mid(colon + 1).trimmed();
            response.setHttpHeaderField(name, value);
            const QString lower = name.trimmed().toLower();
            if (lower == QLatin1String("set-cookie") || lower == QLatin1String("set-cookie2"))
                cookies.setCookieFromHeader(url, value);
        } else if (i == 0) {
            // In "HTTP/1.1 302 Found" the spaces are at 8 and 12, so the three characters from 9
            // give 302 and the rest gives "Found".
            const int first = line.indexOf(QLatin1Char(' '));
            const int second = first >= 0 ? line.indexOf(QLatin1Char(' '), first + 1) : -1;
            if (second > first) {
                response.setHttpStatusCode(line.mid(first + 1, second - first - 1).toInt());
                response.setHttpStatusText(line.mid(second + 1));
            }
        }
    }

    const int status = response.httpStatusCode();
    QString location = lookup.value(QStringLiteral("location"));
    if ((status == 301 || status == 302 || status == 303 || status == 307) && !location.isEmpty()) {
        if (location.startsWith(QLatin1String("http://command"), Qt::CaseInsensitive) || location.startsWith(QLatin1String("ext:"), Qt::CaseInsensitive)) {
            if (const CSettingManager* settings = CSettingManager::existingInstance())
                location = settings->parseCommandUrl(location);
        }
        // A relative location is resolved against the requested URL: "/b" keeps its scheme and
        // host.
        QUrl target(location);
        if (!target.isValid() || target.isRelative() || target.host().isEmpty())
            target = url.resolved(QUrl(location));
        // A load that came through 0 to 7 redirects may follow one more; at 8 the chain ends here,
        // before the client hears of it.
        VqproxyDataLoader* loader = this->loader(handle->proxyLoaderId());
        const int hops = loader ? loader->redirectHops : 0;
        if (hops >= kMaxRedirects)
            return 999;
        ResourceRequest next = handle->firstRequest();
        next.setUrl(target);
        // Filed before the client is told, because the load it may start at once picks the count
        // up in load() through RedirectChains::take().
        VqNet::RedirectChains::record(m_frame.data(), target, hops + 1);
        handle->client()->willSendRequest(handle, next, response);
        // The engine follows the redirect itself (each hop a new load, which
        // enters its frame's job again); a client that stays takes it here.
        if (next.url().isEmpty())
            return 303;
        // The client is read again since willSendRequest() may have detached it. load() builds its
        // loader from firstRequest(), so the new request has to be stored there first.
        if (handle->client()) {
            next.setHttpMethod(QStringLiteral("GET"));
            handle->firstRequest() = next;
            load(handle);
        }
        return 302;
    }

    if (mainResource)
        response.setHttpHeaderField(QStringLiteral("ReceivedFromVqProxy"), QStringLiteral("true"));
    handle->client()->didReceiveResponse(handle, response);
    return 200;
}
