/*
 * Sets the headers of http and https requests; other schemes pass untouched. apply() chooses by
 * the request's role, and takes the document Accept text from a string that is built once and kept
 * until resetAcceptString() empties it.
 */
#include "hooks/RequestHeaders.h"

#include "foundation/settings/CSettingManager.h"

#include <QNetworkRequest>

namespace RequestHeaders {

namespace {
QString& builtAccept()
{
    // Allocated once and never deleted, so it stays usable while other statics are destroyed at
    // exit.
    static QString* text = new QString;
    return *text;
}

bool isHttp(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}
}

QString acceptString()
{
    QString& text = builtAccept();
    // A settings change after the first call shows only after a reset.
    if (!text.isEmpty())
        return text;
    text = QStringLiteral("application/xml,application/xhtml+xml,text/html;q=0.9,text/plain;q=0.8,image/png,*/*;q=0.5");
    if (CSettingManager* settings = CSettingManager::existingInstance()) {
        // The snapshot is held in a local because the mark below is a reference into it.
        const auto snapshot = settings->snapshot();
        const QString& mark = snapshot->values.network.acceptMark;
        // A mark "m" with pfid "p" appends ",m/p".
        if (!mark.isEmpty())
            text += QLatin1Char(',') + mark + QLatin1Char('/') + snapshot->identity.pfid;
    }
    return text;
}

void resetAcceptString()
{
    builtAccept().clear();
}

void apply(const RequestRoleInfo& role, QNetworkRequest& request, bool proxyMode)
{
    if (!isHttp(request.url()))
        return;
    if (role.role == RequestRole::Document)
        request.setRawHeader("Accept", acceptString().toLatin1());
    // Testing the path alone ignores the query, so "/a.js?v=1" is marked too.
    if (proxyMode && role.role == RequestRole::Other && request.rawHeader("Accept") == "*/*"
        && request.url().path().endsWith(QLatin1String(".js"), Qt::CaseInsensitive))
        request.setRawHeader(RequestRoles::kXhrMark, "1");
    request.setRawHeader("Accept-Encoding", "gzip");
    request.setRawHeader("Connection", "keep-alive");
    request.setRawHeader("Accept-Language", "zh-CN");
}

} // namespace RequestHeaders
