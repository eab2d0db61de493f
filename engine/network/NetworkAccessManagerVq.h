#pragma once
#include "engine/network/LocalSources.h"
#include <QNetworkAccessManager>

class WebPageVq;
class ResourceRequest;

// The network manager of one engine page: every request the engine makes,
// scripts' included, enters the system's resource-handle start, and the
// answer comes back as a NetworkReplyVq.
class NetworkAccessManagerVq : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit NetworkAccessManagerVq(WebPageVq* page);
    WebPageVq* page() const { return m_page; }

    // The system's request record for an engine request; the body is read
    // fully from the outgoing device.
    static ResourceRequest toResourceRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoing);
    // The body of a main-frame POST, kept on its reply for a download of it.
    static QByteArray keptPostBody(const QNetworkReply* reply);

    // The local sources of every page, by name (the same name replaces, an
    // empty source removes); the first that accepts an address answers it.
    static void setLocalSource(const QString& name, LocalSource source);
    static LocalSource localSourceFor(const QUrl& url);

signals:
    // An asynchronous reply is made; its finished signal comes later.
    void replyStarting(QNetworkReply* reply);

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* outgoing) override;

private:
    QNetworkReply* answerLocally(Operation operation, const QNetworkRequest& request, const LocalSource& source);

    WebPageVq* m_page;
};
