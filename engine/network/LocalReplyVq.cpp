/*
 * Serves bytes held in memory, or an error, as a network reply. Each constructor sets the reply up
 * and leaves the signals to a zero timer, so the caller can connect first; readData() then hands
 * the body out from m_read onwards. abort() sets m_aborted, which the pending timer checks before
 * it emits.
 */
#include "engine/network/LocalReplyVq.h"

#include <QTimer>
#include <cstring>

LocalReplyVq::LocalReplyVq(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
    const QByteArray& contentType, const QByteArray& body, QObject* parent)
    : QNetworkReply(parent)
    , m_body(body)
{
    setOperation(operation);
    setRequest(request);
    setUrl(request.url());
    setHeader(QNetworkRequest::ContentTypeHeader, QString::fromLatin1(contentType));
    setHeader(QNetworkRequest::ContentLengthHeader, m_body.size());
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    finishLater();
}

LocalReplyVq::LocalReplyVq(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, NetworkError error,
    QObject* parent)
    : QNetworkReply(parent)
{
    setOperation(operation);
    setRequest(request);
    setUrl(request.url());
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    setError(error, QStringLiteral("Not allowed"));
    QTimer::singleShot(0, this, [this, error] {
        if (m_aborted)
            return;
        emit errorOccurred(error);
        setFinished(true);
        emit finished();
    });
}

void LocalReplyVq::finishLater()
{
    QTimer::singleShot(0, this, [this] {
        if (m_aborted)
            return;
        emit metaDataChanged();
        if (!m_body.isEmpty())
            emit readyRead();
        // A receiver of readyRead may have called abort(), which has already emitted finished;
        // going on would emit it twice.
        if (m_aborted)
            return;
        setFinished(true);
        emit finished();
    });
}

qint64 LocalReplyVq::readData(char* data, qint64 maxSize)
{
    // With a body of 10 bytes, 4 of them read and room for 8, this gives 6.
    const qint64 count = qMin(maxSize, qint64(m_body.size()) - m_read);
    // 0 means nothing yet, -1 the end.
    if (count <= 0)
        return isFinished() || m_aborted ? -1 : 0;
    std::memcpy(data, m_body.constData() + m_read, size_t(count));
    m_read += count;
    return count;
}

void LocalReplyVq::abort()
{
    if (m_aborted || isFinished())
        return;
    m_aborted = true;
    setError(OperationCanceledError, QStringLiteral("Operation canceled"));
    setFinished(true);
    emit finished();
}
