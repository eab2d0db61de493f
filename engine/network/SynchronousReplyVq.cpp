/*
 * Performs the whole load inside the constructor: it refuses schemes other than http and https,
 * blocks in loadSynchronously(), copies headers, status and body into the reply and marks it
 * finished. readData() then drains the body from m_data.
 */
#include "engine/network/SynchronousReplyVq.h"
#include "net/http/SynchronousLoader.h"
#include "net/transaction/ResourceRequest.h"
#include <cstring>

SynchronousReplyVq::SynchronousReplyVq(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
    const ResourceRequest& resourceRequest, QObject* parent)
    : QNetworkReply(parent)
{
    setOperation(operation);
    setRequest(request);
    setUrl(request.url());
    // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, so unread bytes stay
    // in m_data.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);

    const QString scheme = resourceRequest.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        setError(ProtocolUnknownError, QStringLiteral("Synchronous loads serve http and https only"));
        setFinished(true);
        return;
    }
    VqNet::UrlRequest urlRequest;
    urlRequest.url = resourceRequest.url();
    urlRequest.method = resourceRequest.httpMethod().toLatin1();
    urlRequest.body = resourceRequest.httpBody();
    for (const auto& field : resourceRequest.httpHeaderFields())
        urlRequest.setHeader(field.first.toLatin1(), field.second.toUtf8());

    const VqNet::SynchronousLoadResult result = VqNet::loadSynchronously(urlRequest);
    for (const auto& field : result.response.headers)
        setRawHeader(field.first, field.second);
    // Without a positive status both attributes stay unset, rather than reporting a status of 0.
    if (result.response.statusCode > 0) {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, result.response.statusCode);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, result.response.reasonPhrase);
    }
    m_data = result.data;
    // An error does not discard the body; whatever data came with it stays readable.
    if (result.errorCode != 0)
        setError(UnknownNetworkError, result.errorText);
    setFinished(true);
}

qint64 SynchronousReplyVq::readData(char* data, qint64 maxSize)
{
    if (m_data.isEmpty())
        return -1;
    // A body of 10 bytes read with maxSize 4 gives 4, 4 and 2, then -1 for the end.
    const qint64 n = std::min<qint64>(maxSize, m_data.size());
    memcpy(data, m_data.constData(), size_t(n));
    m_data.remove(0, int(n));
    return n;
}
