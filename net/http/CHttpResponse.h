#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace VqNet {

// The head of an HTTP response as the shell side sees it. A new record is
// empty: no fields, a null status text, status 0, length 0.
class CHttpResponse {
public:
    using HeaderList = QList<QPair<QString, QStringList>>;

    // Appends a value to the name's list (names compare without regard to
    // case); values keep the order in which they were received.
    void addHeaderValue(const QString& name, const QString& value);
    // First value of the name, or a null text when absent or empty.
    QString headerValue(const QString& name) const;
    // A copy of the name's values; empty when absent.
    QStringList findHeader(const QString& name) const;
    const HeaderList& headers() const { return m_headers; }

    QString statusText;
    int32_t statusCode = 0;
    int64_t expectedContentLength = 0;

private:
    HeaderList m_headers;
};

} // namespace VqNet
