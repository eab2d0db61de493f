#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <utility>

// The system's own response head, as a transaction reports it.
class ResourceResponse {
public:
    using HeaderList = QList<QPair<QString, QString>>;

    ResourceResponse() = default;
    explicit ResourceResponse(const QUrl& url) : m_url(url) { }

    const QUrl& url() const { return m_url; }
    void setUrl(const QUrl& url) { m_url = url; }
    const QString& mimeType() const { return m_mimeType; }
    void setMimeType(const QString& type) { m_mimeType = type; }
    const QString& textEncodingName() const { return m_textEncoding; }
    void setTextEncodingName(const QString& name) { m_textEncoding = name; }
    // -1 while unknown.
    int64_t expectedContentLength() const { return m_expectedLength; }
    void setExpectedContentLength(int64_t length) { m_expectedLength = length; }
    // 0 means no status (data, file error pages).
    int httpStatusCode() const { return m_statusCode; }
    void setHttpStatusCode(int code) { m_statusCode = code; }
    const QString& httpStatusText() const { return m_statusText; }
    void setHttpStatusText(const QString& text) { m_statusText = text; }
    const QString& suggestedFilename() const { return m_suggestedFilename; }
    void setSuggestedFilename(const QString& name) { m_suggestedFilename = name; }

    // Served by the local page store (the engine marks the document).
    bool isLocalPage() const { return m_localPage; }
    void setLocalPage(bool local) { m_localPage = local; }

    QString httpHeaderField(const QString& name) const;
    void setHttpHeaderField(const QString& name, const QString& value);
    const HeaderList& httpHeaderFields() const { return m_headers; }
    // Replaces every field; the names must differ (in any case).
    void setHttpHeaderFields(HeaderList fields) { m_headers = std::move(fields); }

private:
    QUrl m_url;
    QString m_mimeType;
    QString m_textEncoding;
    int64_t m_expectedLength = -1;
    int m_statusCode = 0;
    QString m_statusText;
    QString m_suggestedFilename;
    HeaderList m_headers;
    bool m_localPage = false;
};
