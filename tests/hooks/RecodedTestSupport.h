/*
 * Builds recoded streams from hand-written bytes, runs them through a transcoder and loads the
 * resulting HTML in an engine page. Tests join the pieces with +, pass the stream to one of the
 * transcode functions and give its output to parsed. Each call makes its own transcoder or page,
 * so nothing carries over between calls.
 */
#pragma once
#include "hooks/documents/RecodedPageTranscoder.h"
#include "tests/net/transaction/TransactionTestSupport.h"

#include <QByteArray>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <initializer_list>

namespace hookstest {

// Bytes written out by hand: numbers are bytes, strings their Latin-1 bytes.
struct Bytes {
    QByteArray bytes;
    Bytes(std::initializer_list<int> list)
    {
        // Keeps the low byte only, so values belong in 0 to 255.
        for (int b : list)
            bytes.append(char(b));
    }
    Bytes& operator+=(const Bytes& other)
    {
        bytes += other.bytes;
        return *this;
    }
};
inline QByteArray operator+(QByteArray a, const Bytes& b) { return a + b.bytes; }

// An 'A' string of Latin-1 text.
inline QByteArray stringA(const char* text) { return QByteArray(1, 'A') + QByteArray(text) + QByteArray(1, char(0xFF)); }

inline QByteArray transcodeWhole(const QByteArray& recoded, const QByteArray& charset = {})
{
    RecodedPageTranscoder transcoder(charset, true);
    QByteArray html = transcoder.feed(recoded);
    return html + transcoder.finish();
}

inline QByteArray transcodeByteByByte(const QByteArray& recoded, const QByteArray& charset = {})
{
    RecodedPageTranscoder transcoder(charset, true);
    QByteArray html;
    for (char b : recoded)
        html += transcoder.feed(QByteArray(1, b));
    // Output held back until the end of input comes from finish(), so it is appended last.
    return html + transcoder.finish();
}

// The HTML as the engine parses it; evaluates `script` in the loaded page.
inline QString parsed(const QByteArray& html, const QString& script, const QByteArray& contentType = "text/html")
{
    QString result;
    transtest::onEngineThread([&] {
        QWebPage page;
        bool finished = false;
        QObject::connect(&page, &QWebPage::loadFinished, [&](bool) { finished = true; });
        // Without a charset in contentType, the document's own declaration can decide.
        page.mainFrame()->setContent(html, QString::fromLatin1(contentType), QUrl("http://test.invalid/"));
        transtest::serveUntil([&] { return finished; });
        result = page.mainFrame()->evaluateJavaScript(script).toString();
    });
    return result;
}

} // namespace hookstest
