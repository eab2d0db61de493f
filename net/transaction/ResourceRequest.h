#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// The system's own request record: what a transaction is asked to fetch.
class ResourceRequest {
public:
    // The page engine's cache policies, by value.
    enum CachePolicy {
        UseProtocolCachePolicy = 0,
        ReloadIgnoringCacheData = 1,
        ReturnCacheDataElseLoad = 2,
        ReturnCacheDataDontLoad = 3,
    };
    using HeaderList = QList<QPair<QString, QString>>;

    ResourceRequest() = default;
    explicit ResourceRequest(const QUrl& url) : m_url(url) { }

    const QUrl& url() const { return m_url; }
    void setUrl(const QUrl& url) { m_url = url; }
    // The address as the engine writes it: encoded, nothing decoded.
    QString urlText() const;
    // Text before the first ":" (empty when there is none).
    QString scheme() const;

    const QString& httpMethod() const { return m_method; }
    void setHttpMethod(const QString& method) { m_method = method; }
    const QByteArray& httpBody() const { return m_body; }
    void setHttpBody(const QByteArray& body) { m_body = body; }
    int cachePolicy() const { return m_cachePolicy; }
    void setCachePolicy(int policy) { m_cachePolicy = policy; }

    // Header names compare without regard to case. A value holding CR or LF is
    // refused (false): it would split the header block on the wire.
    QString httpHeaderField(const QString& name) const;
    bool hasHttpHeaderField(const QString& name) const;
    bool setHttpHeaderField(const QString& name, const QString& value);
    void removeHttpHeaderField(const QString& name);
    const HeaderList& httpHeaderFields() const { return m_headers; }

private:
    QUrl m_url;
    QString m_method = QStringLiteral("GET");
    QByteArray m_body;
    int m_cachePolicy = UseProtocolCachePolicy;
    HeaderList m_headers;
};
