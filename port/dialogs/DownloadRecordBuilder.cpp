/*
 * Builds the record that announces a download to the shell, in two steps. DownloadSource::from
 * copies what is needed out of the request and the reply into plain values. makeDownloadRecord
 * then works out the address, type, encoding and POST data from those values alone, so it needs no
 * live reply.
 */
#include "port/dialogs/DownloadRecordBuilder.h"

#include "engine/network/NetworkAccessManagerVq.h"
#include "port/window/WindowCommands.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

QByteArray methodOf(const QNetworkReply& reply)
{
    switch (reply.operation()) {
    case QNetworkAccessManager::PostOperation: return "POST";
    case QNetworkAccessManager::HeadOperation: return "HEAD";
    case QNetworkAccessManager::PutOperation: return "PUT";
    case QNetworkAccessManager::DeleteOperation: return "DELETE";
    case QNetworkAccessManager::CustomOperation: return reply.request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
    default: return "GET";
    }
}

} // namespace

DownloadSource DownloadSource::from(const QNetworkRequest& request, const QNetworkReply* response)
{
    DownloadSource source;
    // Without a reply the method is GET, and the early return below leaves status 0, an empty
    // response address and length -1.
    source.method = response ? methodOf(*response) : QByteArray("GET");
    source.requestUrl = request.url();
    source.referrer = QString::fromLatin1(request.rawHeader("Referer"));
    if (!response)
        return source;
    source.body = NetworkAccessManagerVq::keptPostBody(response);
    source.status = response->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    source.responseUrl = response->url();
    source.location = QString::fromLatin1(response->rawHeader("Location"));
    source.contentDisposition = QString::fromLatin1(response->rawHeader("Content-Disposition"));
    source.contentType = QString::fromLatin1(response->rawHeader("Content-Type"));
    const QVariant length = response->header(QNetworkRequest::ContentLengthHeader);
    // -1 stands for an unknown length, which keeps it apart from a declared length of 0.
    source.expectedLength = length.isValid() ? length.toLongLong() : -1;
    return source;
}

DownloadRecord* makeDownloadRecord(const DownloadSource& source)
{
    auto* record = new DownloadRecord;
    // A download started without a response has no address of its own: the
    // request's is the one the user asked for.
    const QUrl address = source.responseUrl.isEmpty() ? source.requestUrl : source.responseUrl;
    // Statuses 301 to 399 with a Location header give that header's address. Status 300, or a
    // redirect without the header, keeps the address chosen above.
    if (source.status > 300 && source.status < 400 && !source.location.isEmpty())
        record->url = source.location;
    else
        record->url = QString::fromUtf8(address.toEncoded());
    record->referrer = source.referrer;
    record->contentDisposition = source.contentDisposition;
    // "type/subtype; charset=x": the type and the encoding.
    const int semicolon = source.contentType.indexOf(QLatin1Char(';'));
    // "Text/HTML; charset=x" gives "text/html". Without a semicolon the index is -1, and left(-1)
    // returns the whole string.
    record->mimeType = source.contentType.left(semicolon).trimmed().toLower();
    if (semicolon >= 0) {
        for (const QString& parameter : source.contentType.mid(semicolon + 1).split(QLatin1Char(';'))) {
            const QString p = parameter.trimmed();
            if (p.startsWith(QLatin1String("charset="), Qt::CaseInsensitive)) {
                // 8 is the length of "charset=", so charset="UTF-8" gives UTF-8 without the
                // quotes. The first charset parameter wins.
                record->textEncoding = p.mid(8).remove(QLatin1Char('"')).trimmed();
                break;
            }
        }
    }
    if (source.method.toUpper().startsWith("POST")) {
        record->isPost = 1;
        record->postBody = QString::fromUtf8(source.body);
    }
    // Cuts the address at the first "&" after the marker: "a?vq_param_str=1&b=2" becomes
    // "a?vq_param_str=1". With no "&" after it the address stays whole.
    const int marker = record->url.indexOf(QLatin1String("vq_param_str"));
    if (marker >= 0) {
        const int amp = record->url.indexOf(QLatin1Char('&'), marker);
        if (amp >= 0)
            record->url.truncate(amp);
    }
    record->expectedLength = source.expectedLength;
    return record;
}
