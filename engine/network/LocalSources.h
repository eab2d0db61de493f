#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QWebFrame;

// What a local source answers: bytes of a type; null bytes when it has
// nothing for the address.
struct LocalAnswer {
    QByteArray bytes;
    QByteArray type;
};

// Requests answered inside the process instead of going out: a scheme (or a
// predicate over the address) and the source that answers it. Subsystems
// register theirs on NetworkAccessManagerVq. Engine thread only.
struct LocalSource {
    QString scheme; // compared ignoring case; empty: matches decides
    std::function<bool(const QUrl& url)> matches;
    // Answered only for frames that are store-served local pages, as are
    // all their ancestors; any other frame is refused.
    bool localFramesOnly = false;
    std::function<LocalAnswer(const QUrl& url, QWebFrame* frame)> answer;

    explicit operator bool() const { return bool(answer); }
    bool accepts(const QUrl& url) const;
};
