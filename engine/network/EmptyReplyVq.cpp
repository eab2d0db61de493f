/*
 * Answers a request with a typed body of zero bytes: the constructor sets the headers at once and
 * announces them on the next turn of the event loop, unless abort() ends the reply first.
 */
#include "engine/network/EmptyReplyVq.h"

#include <QTimer>

EmptyReplyVq::EmptyReplyVq(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
    const QByteArray& contentType, QObject* parent)
    : QNetworkReply(parent)
{
    setOperation(operation);
    setRequest(request);
    setUrl(request.url());
    setHeader(QNetworkRequest::ContentTypeHeader, QString::fromLatin1(contentType));
    setHeader(QNetworkRequest::ContentLengthHeader, 0);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The wait gives the caller time to connect to the signals.
    QTimer::singleShot(0, this, [this] {
        if (m_aborted)
            return;
        emit metaDataChanged();
        setFinished(true);
        emit finished();
    });
}

void EmptyReplyVq::abort()
{
    if (m_aborted || isFinished())
        return;
    m_aborted = true;
    setError(OperationCanceledError, QStringLiteral("Operation canceled"));
    setFinished(true);
    emit finished();
}
