#pragma once
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>

class ResourceRequest;

// The answer to one of the engine's synchronous requests, complete when the
// manager hands it back: the engine reads it at once and waits for no signal.
// http and https load on a worker with their own connection while the engine
// thread waits; other schemes are refused, since their transactions only run
// from the engine thread's own loop.
class SynchronousReplyVq : public QNetworkReply {
    Q_OBJECT
public:
    SynchronousReplyVq(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
        const ResourceRequest& resourceRequest, QObject* parent);

    void abort() override { }
    qint64 bytesAvailable() const override { return m_data.size() + QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    QByteArray m_data;
};
