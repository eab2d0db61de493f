#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

namespace VqNet {

// What a main-thread caller wants sent. The engine side always works on its
// own copy, so the caller may free or reuse the record once it has been handed
// over.
class CHttpRequest {
public:
    using HeaderList = QList<QPair<QString, QString>>;

    explicit CHttpRequest(const QString& url = QString());
    CHttpRequest(const CHttpRequest& other) = default;
    CHttpRequest& operator=(const CHttpRequest& other) = default;
    virtual ~CHttpRequest();

    // Replaces any earlier body. Null bytes or a length <= 0 leave the record
    // without a body and answer false.
    bool setBody(const char* bytes, int32_t length);
    // The body followed by one 0 byte, or null when there is none.
    const char* body() const { return m_body.isNull() ? nullptr : m_body.constData(); }
    int32_t bodyLength() const { return int32_t(m_body.size()); }

    // One value per name; names compare without regard to case, so a later
    // "Accept" replaces an earlier "accept". Refused (false) when the name is
    // empty or either text holds CR or LF: it would split the header block.
    bool setHeader(const QString& name, const QString& value);
    QString header(const QString& name) const;
    const HeaderList& headers() const { return m_headers; }

    QString method = QStringLiteral("GET");
    QString url;
    bool handOverRedirects = false; // a 3xx reaches the listener instead of being followed (shell road)
    // Shell road: 0 shares the engine thread's connections; another number
    // names one of a few connection groups of their own, each read on its own
    // network thread, so that long parallel transfers are not all read by one.
    int32_t connectionGroup = 0;

private:
    QByteArray m_body; // null when there is no body
    HeaderList m_headers;
};

} // namespace VqNet
