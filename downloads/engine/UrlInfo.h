#pragma once
#include <QString>
#include <cstdint>

// A download's URL and the parts of it the task uses.
struct UrlInfo {
    UrlInfo() = default;
    UrlInfo(const QString& url, const QString& referrer);

    QString m_requestUrl;
    QString m_tempRequestUrl; // a temporary redirect's target; when set it is the effective URL
    QString m_refUrl;
    QString m_hostUrl;
    QString m_path;
    uint32_t m_port = 80;
    QString m_fileName;

    const QString& effectiveUrl() const { return m_tempRequestUrl.isEmpty() ? m_requestUrl : m_tempRequestUrl; }
    void parse();
    QString fileName();
    void setRequestUrl(const QString& url);
    void setTempUrl(const QString& url);
};

// The effective URL as it is requested: before the query, control bytes,
// space, '"', '#', '<', '>', DEL and non-ASCII bytes are percent-escaped.
QString downloadRequestUrl(const QString& url);
