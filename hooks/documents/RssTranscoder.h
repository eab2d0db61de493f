#pragma once
#include <QByteArray>
#include <QUrl>

// An RSS feed as an HTML page: the feed's text shown inline, as unstyled XML
// shows, with each element named exactly "link" whose first child is text
// made a link to that text, trimmed (http, https or relative only). The
// body is read whole (up to a cap) with no network, no entities and no DTD.
class RssTranscoder {
public:
    static constexpr int kBodyCap = 8 * 1024 * 1024;

    RssTranscoder(const QUrl& feedAddress, const QByteArray& charset);
    // Buffers the body; bytes past the cap are dropped.
    void feed(const QByteArray& bytes);
    // The page, UTF-8.
    QByteArray finish();
    bool truncated() const { return m_truncated; }

    static QByteArray transcode(const QByteArray& body, const QUrl& feedAddress, const QByteArray& charset = {});

private:
    QUrl m_feed;
    QByteArray m_charset;
    QByteArray m_body;
    bool m_truncated = false;
};
