#pragma once
#include <QNetworkReply>

// An empty reply of a type, finished on the next turn without a request:
// the "wnd:" window pages start as an empty document that the shell fills.
class EmptyReplyVq : public QNetworkReply {
    Q_OBJECT
public:
    EmptyReplyVq(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, const QByteArray& contentType,
        QObject* parent);

    void abort() override;
    qint64 bytesAvailable() const override { return QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }

private:
    bool m_aborted = false;
};
