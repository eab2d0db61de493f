#pragma once
#include <QByteArray>
#include <QNetworkReply>

// A reply answered inside the process, finished on the next turn without a
// request: bytes of a type, or a refusal (an error and no bytes).
class LocalReplyVq : public QNetworkReply {
    Q_OBJECT
public:
    LocalReplyVq(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, const QByteArray& contentType,
        const QByteArray& body, QObject* parent);
    // A refused request: the engine sees the error.
    LocalReplyVq(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, NetworkError error,
        QObject* parent);

    void abort() override;
    qint64 bytesAvailable() const override { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    void finishLater();

    QByteArray m_body;
    qint64 m_read = 0;
    bool m_aborted = false;
};
