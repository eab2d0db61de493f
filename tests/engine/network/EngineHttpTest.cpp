/*
 * Loads pages through the engine from a local HTTP peer and compares what the page shows with what
 * the peer logged. A test writes its pages into m_pages, which the peer serves, drives a PageRun
 * inside a lambda on the engine thread, and reads the log through logged() or loggedAt() once the
 * lambda has returned. Page objects stay inside the lambda. Folders, peer and log are new for each
 * test, but the rows of a table-driven test share one log, so they need distinct paths or a count
 * taken beforehand.
 */
#include "foundation/files/AppFolders.h"
#include "net/http/UrlConnection.h"
#include "tests/engine/network/PageRun.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PeerRequest.h"
#include "tests/support/TempDir.h"
#include <QMouseEvent>
#include <QWebElement>
#include <gtest/gtest.h>

// Pages over HTTP from the loopback peer, through the real engine on the
// engine thread; what went out is read from the peer's request log.
namespace {

using namespace enginetest;

using Logged = testsupport::PeerRequest;

class EngineHttp : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDataRoot(QString::fromStdString(m_root.path()));
        ASSERT_TRUE(m_peer.start(m_pages.file("requests.jsonl"), m_pages.path())) << m_peer.error();
    }
    void TearDown() override { setDataRoot(QString()); }

    QString pagePath(const char* name) const { return QString::fromStdString(m_pages.file(name)); }
    QUrl url(const std::string& path) const { return QUrl(QString::fromStdString(m_peer.url(path))); }

    QList<Logged> logged() const
    {
        QList<Logged> out;
        // The log is parsed afresh on each call, one request per line, so the result covers what
        // has arrived by then.
        for (const std::string& line : m_peer.requests())
            out.append(Logged::fromLine(line));
        return out;
    }
    // The one logged request of this path (query included).
    Logged loggedAt(const QString& path) const
    {
        QList<Logged> found;
        for (const Logged& l : logged()) {
            // The query takes part in the comparison, which is how tests tell apart several
            // requests to the same endpoint.
            if (l.path == path)
                found << l;
        }
        // An ASSERT cannot be used in a function that returns a value. When nothing was found,
        // value(0) below yields a default Logged instead of reading past the end.
        EXPECT_EQ(found.size(), 1) << qPrintable(path);
        return found.value(0);
    }

    testsupport::TempDir m_root;
    testsupport::TempDir m_pages;
    // Declared last and so destroyed first, while the folders it works with still exist.
    testsupport::HttpPeer m_peer;
};

TEST_F(EngineHttp, PageWithThreeImagesLoadsAndPaintsEach)
{
    // An ASSERT that fails in such a lambda leaves only the lambda; the checks after it in the
    // test still run.
    transtest::onEngineThread([&] {
        PageRun run;
        ASSERT_TRUE(run.load(url("/page/three-images")));
        EXPECT_TRUE(run.ok);
        const QImage image = run.render();
        // One sample inside each image, going down in steps of 20, and one below the last image
        // that must stay white.
        EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(Qt::red));
        EXPECT_EQ(QColor(image.pixel(10, 30)), QColor(Qt::green));
        EXPECT_EQ(QColor(image.pixel(10, 50)), QColor(Qt::blue));
        EXPECT_EQ(QColor(image.pixel(10, 70)), QColor(Qt::white));
        // The page itself and its three images.
        EXPECT_EQ(run.requested.size(), 4) << run.requested.join(' ').toStdString();
        for (QNetworkReply::NetworkError error : run.errors)
            EXPECT_EQ(error, QNetworkReply::NoError);
    });
    QStringList paths;
    for (const Logged& l : logged())
        paths << l.method + ' ' + l.path;
    // The images may be requested in any order, so the log is compared sorted.
    paths.sort();
    EXPECT_EQ(paths, (QStringList { "GET /img/1.png", "GET /img/2.png", "GET /img/3.png", "GET /page/three-images" }));
}

// The fields the system adds to engine requests, seen at the peer.
TEST_F(EngineHttp, EngineRequestsCarryTheAddedFields)
{
    // Each request has its own query so that loggedAt() can find it. The counter starts at 4 and
    // onloadend also fires after a failure, so the title becomes 'done' once all four have ended,
    // whatever their result.
    writeFile(pagePath("fields.html"),
        "<script>"
        "var left = 4;"
        "function send(method, path, accept) {"
        "  var x = new XMLHttpRequest(); x.open(method, path);"
        "  if (accept !== undefined) x.setRequestHeader('Accept', accept);"
        "  x.onloadend = function () { if (--left == 0) document.title = 'done'; };"
        "  x.send();"
        "}"
        "send('GET', '/echo?plain');"
        "send('GET', '/echo?accept', 'text/x-probe');"
        "send('GET', '/echo?empty-accept', '');"
        "send('POST', '/echo?empty-post');"
        "</script>");
    transtest::onEngineThread([&] {
        PageRun run;
        ASSERT_TRUE(run.load(url("/fields.html")));
        // The end of the page load does not cover the script's asynchronous requests, so the title
        // is awaited separately.
        ASSERT_TRUE(transtest::serveUntil([&] { return run.page->mainFrame()->title() == QLatin1String("done"); }));
    });
    // The lists hold every value of a header: an empty list means the header must be absent, and
    // one entry means it must be sent exactly once.
    const struct {
        const char* path;
        const char* method;
        QStringList accept;
        QStringList contentLength;
    } rows[] = {
        { "/echo?plain", "GET", { "*/*" }, {} },
        { "/echo?accept", "GET", { "text/x-probe" }, {} },
        // The script's default Accept is out of the way: the rule fills it.
        { "/echo?empty-accept", "GET", { "*/*" }, {} },
        { "/echo?empty-post", "POST", { "*/*" }, { "0" } },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        const Logged l = loggedAt(QLatin1String(row.path));
        EXPECT_EQ(l.method, QLatin1String(row.method));
        EXPECT_EQ(l.headerValues("Accept"), row.accept);
        EXPECT_EQ(l.headerValues("Content-Length"), row.contentLength);
    }
    // The document's own request keeps the Accept the engine gave it.
    const QStringList documentAccept = loggedAt("/fields.html").headerValues("Accept");
    ASSERT_EQ(documentAccept.size(), 1);
    EXPECT_NE(documentAccept[0], QStringLiteral("*/*"));
}

// A page whose file input is given `file` when clicked.
class FileChoosingPage : public WebPageVq {
public:
    explicit FileChoosingPage(QString file)
        : m_file(std::move(file))
    {
    }
    // Lets the test tell that the click really reached the file chooser.
    int asked = 0;

protected:
    QString chooseFile(QWebFrame*, const QString&) override
    {
        ++asked;
        return m_file;
    }

private:
    QString m_file;
};

void click(QWebPage* page, const QPoint& at)
{
    // The last two arguments before the modifiers are the button that changed and the buttons held
    // afterwards, so the release names the left button but holds none. The events go straight to
    // the page, and their effect can be checked as soon as this returns.
    QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    page->event(&press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    page->event(&release);
}

TEST_F(EngineHttp, FormWithAFileInputPostsOneBody)
{
    // Bytes a text conversion would spoil.
    const QByteArray upload("line one\r\n\x00\xff\xfe binary tail", 23);
    writeFile(pagePath("upload.bin"), upload);
    writeFile(pagePath("form.html"),
        "<body style='margin:0'><form method=post enctype='multipart/form-data' action='/echo?form'>"
        "<input type=text name=note value='before the file'>"
        "<input id=file type=file name=attachment style='display:block;width:90px;height:30px'>"
        "</form></body>");
    transtest::onEngineThread([&] {
        // PageRun takes ownership; the raw pointer is kept to read the counter and is valid only
        // as long as run lives.
        auto* chooser = new FileChoosingPage(pagePath("upload.bin"));
        PageRun run { std::unique_ptr<WebPageVq>(chooser) };
        ASSERT_TRUE(run.load(url("/form.html")));
        QWebElement input = run.page->mainFrame()->findFirstElement("#file");
        // The fixed size in the page's style gives the input a real area whose centre can be hit.
        click(run.page.get(), input.geometry().center());
        ASSERT_EQ(chooser->asked, 1);
        // The first load left this true; without the reset the wait below would end before the
        // form was sent.
        run.finished = false;
        input.evaluateJavaScript("this.form.submit()");
        ASSERT_TRUE(transtest::serveUntil([&] { return run.finished; }));
    });
    const Logged post = loggedAt("/echo?form");
    EXPECT_EQ(post.method, QStringLiteral("POST"));
    // A length that matches the body, with no Transfer-Encoding, shows that the form went out as a
    // single body of known size and not in chunks.
    EXPECT_EQ(post.headerValues("Content-Length"), QStringList { QString::number(post.body.size()) });
    EXPECT_TRUE(post.headerValues("Transfer-Encoding").isEmpty());
    ASSERT_EQ(post.headerValues("Content-Type").size(), 1);
    EXPECT_TRUE(post.headerValues("Content-Type")[0].startsWith(QLatin1String("multipart/form-data; boundary=")));
    // The text field, then the file's bytes whole, in one body.
    const int note = post.body.indexOf("name=\"note\"\r\n\r\nbefore the file\r\n");
    const int file = post.body.indexOf("name=\"attachment\"; filename=\"upload.bin\"");
    // The blank line before and the delimiter right after the bytes pin down the whole part, so
    // nothing can be added or lost at either end.
    const int bytes = post.body.indexOf(QByteArray("\r\n\r\n") + upload + "\r\n--");
    // indexOf() gives -1 for a missing piece. With the first position at least 0 and each next one
    // greater, all three are present and in order.
    EXPECT_GE(note, 0);
    EXPECT_GT(file, note);
    EXPECT_GT(bytes, file);
}

TEST_F(EngineHttp, RedirectAfterAPostKeepsOrDropsTheBodyByStatus)
{
    // A 307 repeats the POST with its body, while 302 and 303 go on as a GET without one.
    const struct {
        int code;
        const char* method;
        QByteArray body;
    } rows[] = {
        { 307, "POST", "field=value" },
        { 302, "GET", "" },
        { 303, "GET", "" },
    };
    writeFile(pagePath("post.html"),
        "<form method=post><input name=field value=value></form>");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // The code in the query keeps the rows apart in the shared log. left=1 asks for a single
        // redirect.
        const QString marker = QStringLiteral("/redirect?left=1&code=%1").arg(row.code);
        transtest::onEngineThread([&] {
            PageRun run;
            ASSERT_TRUE(run.load(url("/post.html")));
            run.finished = false;
            run.page->mainFrame()->evaluateJavaScript(
                QStringLiteral("var f = document.forms[0]; f.action = '%1'; f.submit();").arg(marker));
            ASSERT_TRUE(transtest::serveUntil([&] { return run.finished; }));
        });
        const Logged first = loggedAt(marker);
        EXPECT_EQ(first.method, QStringLiteral("POST"));
        EXPECT_EQ(first.body, QByteArray("field=value"));
        // The redirect target counts left down and hops up, so left=1 leads to left=0 with hops=1.
        const Logged second = loggedAt(QStringLiteral("/redirect?left=0&code=%1&mode=abs&hops=1").arg(row.code));
        EXPECT_EQ(second.method, QLatin1String(row.method));
        EXPECT_EQ(second.body, row.body);
        // The type must go with the body: 307 keeps both, the other two drop both.
        EXPECT_EQ(second.headerValues("Content-Type").isEmpty(), row.body.isEmpty());
    }
}

TEST_F(EngineHttp, PageFollowsEightRedirectsAndTheNinthFails)
{
    // Eight redirects make nine requests, the first one and eight followed. With nine, the ninth
    // request is answered by one more redirect that is not followed, so the count is again nine.
    const struct {
        int hops;
        bool ok;
        int requests; // replies of the manager, and requests at the peer
    } rows[] = {
        { 8, true, 9 },
        { 9, false, 9 },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hops);
        // The log grows across the rows, so each row counts from here.
        const size_t before = m_peer.requests().size();
        const std::string start = "/redirect?left=" + std::to_string(row.hops) + "&mode=rel";
        transtest::onEngineThread([&] {
            PageRun run;
            // True here means only that the load ended; whether it succeeded is in run.ok, which
            // is false for the second row.
            ASSERT_TRUE(run.load(url(start)));
            EXPECT_EQ(run.requested.size(), row.requests);
            EXPECT_EQ(run.ok, row.ok);
            EXPECT_EQ(run.errors.last() == QNetworkReply::NoError, row.ok);
            if (row.ok)
                EXPECT_TRUE(run.page->mainFrame()->url().toString().endsWith(QStringLiteral("hops=8")));
        });
        EXPECT_EQ(m_peer.requests().size() - before, size_t(row.requests));
    }
}

TEST_F(EngineHttp, StalledSynchronousRequestTimesOutAndThePageGoesOn)
{
    // The third argument of open() makes the request synchronous, so a network failure is thrown
    // by send() and caught. document.write() then puts the outcome into the page text.
    writeFile(pagePath("stall.html"),
        "<script>var x = new XMLHttpRequest(); x.open('GET', '/stall', false);"
        "var r; try { x.send(); r = 'answered ' + x.status; } catch (e) { r = 'failed'; }"
        "document.write('<p>' + r + '</p>');</script>");
    // The timeout is a static setting shared by other connections, so it is saved and put back
    // after the run.
    const int saved = VqNet::UrlConnection::transferTimeout();
    VqNet::UrlConnection::setTransferTimeout(300);
    transtest::onEngineThread([&] {
        PageRun run;
        ASSERT_TRUE(run.load(url("/stall.html")));
        EXPECT_EQ(run.text().trimmed(), QStringLiteral("failed"));
    });
    VqNet::UrlConnection::setTransferTimeout(saved);
    // The request did reach the peer, so 'failed' comes from the missing answer and not from a
    // failed connection.
    EXPECT_EQ(loggedAt("/stall").method, QStringLiteral("GET"));
    // The engine thread serves the next command.
    bool ran = false;
    transtest::onEngineThread([&] { ran = true; });
    EXPECT_TRUE(ran);
}

} // namespace

namespace {

// A page address with a user and password answers the server's challenge
// once; without them, or with wrong ones, the 401 page shows.
TEST_F(EngineHttp, ChallengesAreAnsweredFromThePageAddress)
{
    // The right password comes first on purpose of the check: the later cases must still be
    // refused, so an accepted login may not carry over to the next page.
    const struct {
        const char* userInfo;
        const char* text;
    } cases[] = {
        { "user:secret", "welcome" },
        { "user:wrong", "who are you?" },
        { "", "who are you?" },
    };
    for (const auto& c : cases) {
        transtest::onEngineThread([&] {
            PageRun run;
            QUrl address = url("/auth");
            address.setUserInfo(QString::fromLatin1(c.userInfo));
            // A refused login still ends the load, with the 401 page as its content, so only the
            // text tells the cases apart.
            ASSERT_TRUE(run.load(address));
            EXPECT_EQ(run.text().trimmed(), QString::fromLatin1(c.text)) << c.userInfo;
        });
    }
}

} // namespace
