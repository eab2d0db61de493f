#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

namespace VqNet {

// What a URL connection sends. Header names compare without regard to case.
struct UrlRequest {
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    QUrl url;
    QByteArray method = "GET";
    QByteArray body;
    HeaderList headers;
    // A challenge is answered once from the URL's user and password; without
    // them, or at a second challenge, the 401 is the answer.
    bool answerChallengeFromUrl = false;

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // Replaces a field of the same name; a value with CR or LF is refused.
    bool setHeader(const QByteArray& name, const QByteArray& value);
    // Adds a field even when one of that name exists (joined on the wire).
    bool addHeader(const QByteArray& name, const QByteArray& value);
    void removeHeader(const QByteArray& name);
};

// The head of a response as the connection received it. Repeated fields stay
// apart, in the order received.
struct UrlResponse {
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    QUrl url;
    int statusCode = 0;
    QByteArray reasonPhrase;
    int64_t expectedContentLength = -1; // -1 when the server gave no length
    HeaderList headers;

    // First value of the name, or a null array.
    QByteArray header(const QByteArray& name) const;
    // One field per name (in any case), in the order the names first came,
    // the values of a repeated name joined by ", " in the order received;
    // each value copied once, however many fields there are.
    HeaderList joinedHeaders() const;
    QList<QByteArray> headerValues(const QByteArray& name) const;
    // Content-Type without parameters, lower case; empty when absent.
    QString mimeType() const;
    // The Content-Type's charset parameter, unquoted; empty when absent.
    QString charset() const;
};

} // namespace VqNet
