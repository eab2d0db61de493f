/*
 * Plays media from a local peer inside a page and judges the result by what the page's own script
 * reports. Each test loads a page whose script writes a line of text to window.outcome;
 * loadAndWait first waits for the load and then polls that variable, and the test takes the text
 * apart. The range test also checks the peer's log, to show that the request really went out.
 */
#include "tests/port/PortTestSupport.h"

#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace porttest;

namespace {

class MediaPlayback : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        ASSERT_TRUE(server.start(scratch.file("log.json"), testsupport::fixturePath(""), { "--with", "media_behaviours" }))
            << server.error();
    }
    // Loads the page from the peer and serves the engine until the script's
    // answer is set (the page's own media events set it).
    QString loadAndWait(CWebView* window, const std::string& path, const char* answer)
    {
        QString result;
        onEngine([&] {
            bool finished = false;
            auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->page()->mainFrame()->load(QUrl(QString::fromStdString(server.url(path))));
            serveEngineUntil([&] { return finished; });
            QObject::disconnect(connection);
            const QString read = QString::fromLatin1(answer);
            // An unset variable reads as null, so the poll ends as soon as the script has written
            // something. The limit is set by hand because playback goes on after the page has
            // loaded. If it runs out, the result is an empty string and the caller's comparison
            // fails.
            serveEngineUntil([&] { return !window->page()->mainFrame()->evaluateJavaScript(read).isNull(); }, 30000);
            result = window->page()->mainFrame()->evaluateJavaScript(read).toString();

        });
        return result;
    }
    int rangeRequests()
    {
        int n = 0;
        for (const std::string& line : server.requests()) {
            const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            if (!entry.value("path").toString().startsWith("/media/tone.mp4"))
                continue;
            // Each header is an array with the name first. Names are compared without regard to
            // case, as HTTP requires.
            for (const auto& header : entry.value("headers").toArray())
                n += header.toArray().at(0).toString().compare("Range", Qt::CaseInsensitive) == 0;
        }
        return n;
    }

    // Declared before the server, so the directory with its log is removed after the server is
    // gone.
    testsupport::TempDir scratch;
    testsupport::HttpPeer server;
};

TEST_F(MediaPlayback, AnAacTrackPlaysInThePageToItsEnd)
{
    CWebView* window = open();
    const QString outcome = loadAndWait(window, "/media/playback.html", "window.outcome");
    EXPECT_TRUE(outcome.startsWith("ended")) << outcome.toStdString();
    bool ok = false;
    // The text has the form "ended <duration> <readyState> <canPlayType>", split at blanks. Field
    // 1 is the duration, and the flag catches text that is not a number.
    const double duration = outcome.section(' ', 1, 1).toDouble(&ok);
    ASSERT_TRUE(ok) << outcome.toStdString();
    EXPECT_NEAR(duration, 2.3, 0.2);
    EXPECT_GE(outcome.section(' ', 2, 2).toInt(), 1); // readyState reached metadata
    EXPECT_FALSE(outcome.section(' ', 3).isEmpty()); // canPlayType("video/mp4")

}

TEST_F(MediaPlayback, AMissingSourceFailsWithCodeFour)
{
    CWebView* window = open();
    EXPECT_EQ(loadAndWait(window, "/media/missing.html", "window.outcome"), QStringLiteral("error 4"));
}

// The engine's media source asks for a byte range when it seeks past what it
// has; a ranged request from the page takes the same road through our stack.
TEST_F(MediaPlayback, ARangedRequestGetsItsPartialAnswerThroughTheStack)
{
    CWebView* window = open();
    // Bytes 100 to 199 include both ends, which makes the 100 at the end of the text. The total
    // after the slash is taken from the fixture file, so replacing that file does not break the
    // test.
    EXPECT_EQ(loadAndWait(window, "/media/range.html", "window.outcome"), QStringLiteral("206 bytes 100-199/%1 100").arg(QFileInfo(QString::fromStdString(testsupport::fixturePath("media/tone.mp4"))).size()));
    EXPECT_EQ(rangeRequests(), 1);
}

} // namespace
