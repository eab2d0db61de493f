/*
 * Tests the requests a page makes of the shell: script dialogs, new windows, the file picker and
 * downloads. In most tests a script runs on the engine thread, a command record reaches the fake
 * wrapper, and the test plays the shell by writing an answer into the record or posting an engine
 * command. Scripts that stay blocked until the shell answers are started without waiting, so that
 * the test can act in the meantime. The download record builder is also tested alone, without a
 * window.
 */
#include "port/dialogs/DownloadRecordBuilder.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/PeerProcess.h"

#include <QFile>
#include <QMouseEvent>
#include <QNetworkRequest>
#include <QWebElement>
#include <gtest/gtest.h>

using namespace porttest;

namespace {

// Runs a script on the engine thread without waiting for it; `result` gets
// its value as text once it returns.
void startScript(CWebView* window, const QString& script, std::atomic<bool>& returned, QString* result = nullptr)
{
    // The flag is captured by reference and the result as a pointer, so both must outlive the
    // script. The result is written before the flag is set, so whoever sees the flag as true may
    // read the text.
    WebCoreWorkerThread::globalWebCoreThread()->performOnThread([=, &returned] {
        const QVariant value = window->page()->mainFrame()->evaluateJavaScript(script);
        if (result)
            *result = value.toString();
        returned = true;
        wakeMain();
    });
}

// The engine's command 80 as the shell posts it after a picker ends.
void postFileChosen(CWebView* window, const QString& path)
{
    // An empty path stands for a picker that ended without a file.
    EngineCommandQueue::instance().post(command(window, 80, new StringCell { path }));
}

class Dialogs : public PortTest { };

} // namespace

TEST_F(Dialogs, ConfirmAndPromptAnswerWhatTheShellWroteIntoTheRecord)
{
    // JSON.stringify keeps an accepted empty prompt, "" with its quotes, apart from a cancelled
    // one, null. The last case writes Ada but leaves accepted at 0 and still expects null: the
    // flag decides, not the text.
    struct Case {
        const char* script;
        int kind;
        int accepted;
        const char* text;
        const char* expected; // the script's answer as text
    } cases[] = {
        { "String(confirm('sure?'))", 1, 0, "", "false" },
        { "String(confirm('sure?'))", 1, 1, "", "true" },
        { "JSON.stringify(prompt('name?', 'def'))", 2, 1, "", "\"\"" },
        { "JSON.stringify(prompt('name?', 'def'))", 2, 1, "Ada", "\"Ada\"" },
        { "JSON.stringify(prompt('name?', 'def'))", 2, 0, "Ada", "null" },
    };
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<p>x</p>")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        SCOPED_TRACE(c.accepted);
        // No case expects -1, so the check of the kind fails if the callback below never runs.
        int kind = -1;
        QString message, defaultText;
        wrapper.answer(wcmd::ScriptDialog, [&](ShellCommand& record) {
            auto* dialog = record.payloadAs<DialogRecord>();
            kind = dialog->kind;
            message = dialog->message;
            defaultText = dialog->defaultText;
            // A failed ASSERT here leaves only the lambda, not the test; it keeps the two writes
            // below from going through a null result.
            ASSERT_TRUE(dialog->result);
            dialog->result->accepted = c.accepted;
            dialog->result->text = QString::fromUtf8(c.text);
        });
        EXPECT_EQ(evaluate(window, QString::fromLatin1(c.script)), QString::fromUtf8(c.expected));
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(message, c.kind == 1 ? QStringLiteral("sure?") : QStringLiteral("name?"));
        EXPECT_EQ(defaultText, c.kind == 2 ? QStringLiteral("def") : QString());
    }
}

TEST_F(Dialogs, ConfirmInAPageWithoutWindowAnswersTrue)
{
    QString answer;
    onEngine([&] {
        // This page is made without a CWebView, so no shell can answer its dialog. The confirm has
        // to return by itself, or the engine thread would wait for good.
        WebPageVq page;
        answer = page.mainFrame()->evaluateJavaScript(QStringLiteral("String(confirm('x'))")).toString();
    });
    EXPECT_EQ(answer, QStringLiteral("true"));
}

TEST_F(Dialogs, ClosingDuringAConfirmAnswersFalseAndTheShellFreesTheRecordLater)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<p>x</p>")));
    // The hold is set before the script starts, so that the wrapper keeps the record unanswered
    // and the script is still inside confirm() when the window closes.
    wrapper.holdNext(wcmd::ScriptDialog);
    std::atomic<bool> returned { false };
    QString answer;
    startScript(window, QStringLiteral("String(confirm('leave?'))"), returned, &answer);
    // Closing before the record has arrived would test a script that has not yet reached its
    // dialog.
    ASSERT_TRUE(waitOnMain([&] { return wrapper.held() != nullptr; }));
    close(window);
    ASSERT_TRUE(waitOnMain([&] { return returned.load(); }));
    EXPECT_EQ(answer, QStringLiteral("false"));
    // The shell answers the record it still holds: its result is in the record.
    auto* dialog = wrapper.held()->payloadAs<DialogRecord>();
    // The script already has its "false", so this late yes can no longer change the answer. What
    // counts is that the result can still be written after the window has closed and the script
    // has returned.
    ASSERT_TRUE(dialog->result);
    dialog->result->accepted = 1;
    wrapper.finishHeld();
}

TEST_F(Dialogs, WindowOpenAsksForANewWindowAndTheEngineLoadsTheAddressIntoIt)
{
    testsupport::HttpPeer server;
    ASSERT_TRUE(server.start(m_root.file("log.json"))) << server.error();
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<a id=a target=_blank href='%1'>x</a>").arg(QString::fromStdString(server.url("/status?code=200&link=1"))), QUrl(QString::fromStdString(server.url("/")))));

    FakeWrapper other;
    std::vector<CWebView*> all;
    CWebView* made = nullptr;
    std::vector<std::pair<QString, int>> requests;
    // This callback stands in for the shell in both halves of the loop. It notes what was asked
    // for, makes the tab under the second wrapper and hands it back through the result field.
    wrapper.answer(wcmd::NewWindow, [&](ShellCommand& record) {
        auto* request = record.payloadAs<NewWindowRequest>();
        requests.emplace_back(request->url, request->flag);
        // The shell builds the tab; its page is made while the opener waits.
        made = open(&other);
        all.push_back(made);
        request->result = made;
    });
    for (const char* policy : { "1", "3" }) {
        SCOPED_TRACE(policy);
        set("LinkOpenPolicy", QString::fromLatin1(policy));
        // The policy is part of the address, so the second round cannot mistake the first round's
        // page for its own.
        const QString address = QString::fromStdString(server.url(std::string("/status?code=200&open=") + policy));
        made = nullptr;
        requests.clear();
        bool finished = false;
        onEngine([&] {
            window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("window.open('%1')").arg(address));
            // The callback has set this by the time window.open returns. It stays null if no
            // window was asked for, and the ASSERT after this block then reports it.
            if (made) {
                QObject::connect(made->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
                serveEngineUntil([&] { return finished || made->page()->mainFrame()->url().toString() == address; });
            }
        });
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_TRUE(requests[0].first.isEmpty()); // window.open names no address
        EXPECT_EQ(requests[0].second, 0);
        // The wait above may have ended on loadFinished alone, so this one goes on until the main
        // frame really has the address.
        onEngine([&] { serveEngineUntil([&] { return made->page()->mainFrame()->url().toString() == address; }); });
        EXPECT_EQ(evaluate(made, QStringLiteral("document.location.href")), address);
        EXPECT_EQ(made->layoutStyle(), window->layoutStyle());

        // A target link names its address; flag 1 under link-open policy 3.
        made = nullptr;
        requests.clear();
        evaluate(window, QStringLiteral("document.getElementById('a').click()"));
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].first, QString::fromStdString(server.url("/status?code=200&link=1")));
        // Only the link click depends on the policy: "1" gives flag 0 and "3" gives flag 1, while
        // window.open gave 0 under both.
        EXPECT_EQ(requests[0].second, policy[0] == '3' ? 1 : 0);
    }
    // The new tabs go before their wrapper does.
    for (CWebView* w : all)
        close(w);
}

TEST_F(Dialogs, ARefusedNewWindowOpensNothing)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<p>x</p>")));
    // The shell refuses by leaving the result of the request as it came. The window.open call then
    // returns a value that counts as false in script, and the negation turns it into "true".
    wrapper.answer(wcmd::NewWindow, [](ShellCommand&) { });
    EXPECT_EQ(evaluate(window, QStringLiteral("String(!window.open('about:blank'))")), QStringLiteral("true"));
    EXPECT_EQ(wrapper.count(wcmd::NewWindow), 1);
}

// Gives each test a window with one file field at a fixed place. The field starts at (10, 20) and
// is 200 by 30, so the click at (50, 35) lands inside it.
class FileChooser : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        window = open();
        ASSERT_TRUE(load(window, QStringLiteral("<input type=file id=f style='position:absolute;left:10px;top:20px;width:200px;height:30px'>")));
    }
    // A real click on the field, on the engine thread, without waiting.
    void clickField(std::atomic<bool>& returned) { clickWithoutWaiting(window, QPoint(50, 35), returned); }
    // Without a file the script returns an empty string, which compares equal to a default
    // QString().
    QString chosenName() { return evaluate(window, QStringLiteral("var f = document.getElementById('f').files; f.length ? f[0].name : ''")); }

    CWebView* window = nullptr;
};

TEST_F(FileChooser, APickedFileFillsTheInput)
{
    const QString path = QString::fromStdString(m_root.file("report.txt"));
    {
        // The inner scope closes the file, so its data is written out before the path goes to the
        // engine.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    MediaPanelRecord panel;
    panel.x = -1;
    // Clearing the wrapper first makes the count of 1 below stand for this click alone.
    wrapper.clear();
    std::atomic<bool> returned { false };
    clickField(returned);
    ASSERT_TRUE(waitOnMain([&] { return wrapper.count(wcmd::FileOrMediaPanel) == 1; }));
    EXPECT_FALSE(returned.load()); // the click waits for the picker
    postFileChosen(window, path);
    ASSERT_TRUE(waitOnMain([&] { return returned.load(); }));
    EXPECT_EQ(chosenName(), QStringLiteral("report.txt"));
    // 80 without a chooser changes nothing.
    postFileChosen(window, QStringLiteral("/elsewhere/other.txt"));
    // A command without effect gives no sign to wait for, so the queue is left to settle before
    // the name is read again.
    settle();
    EXPECT_EQ(chosenName(), QStringLiteral("report.txt"));
}

TEST_F(FileChooser, NoFileOrAClosedWindowEndsTheWaitWithTheInputEmpty)
{
    // The closing round has to come last, because it leaves no window to click in. For the same
    // reason the name is read only in the first round.
    for (bool closeIt : { false, true }) {
        SCOPED_TRACE(closeIt);
        std::atomic<bool> returned { false };
        wrapper.clear();
        clickField(returned);
        ASSERT_TRUE(waitOnMain([&] { return wrapper.count(wcmd::FileOrMediaPanel) == 1; }));
        if (closeIt)
            close(window);
        else
            postFileChosen(window, QString());
        ASSERT_TRUE(waitOnMain([&] { return returned.load(); }));
        if (!closeIt)
            EXPECT_EQ(chosenName(), QString());
    }
}

TEST(DownloadRecords, AddressBodyAndTypeFollowTheResponse)
{
    // The location replaces the address only for status 302, and only when it is not empty. With
    // 300 or 400 the same location is ignored and the response address stays. The request address,
    // /asked, is not expected in any case, since a response address is present.
    struct Case {
        int status;
        const char* location;
        const char* expected;
    } cases[] = {
        { 302, "http://b.test/file.bin", "http://b.test/file.bin" },
        { 302, "", "http://a.test/get" },
        { 300, "http://b.test/file.bin", "http://a.test/get" },
        { 400, "http://b.test/file.bin", "http://a.test/get" },
        { 200, "", "http://a.test/get" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        DownloadSource source;
        source.method = "GET";
        source.requestUrl = QUrl(QStringLiteral("http://a.test/asked"));
        source.responseUrl = QUrl(QStringLiteral("http://a.test/get"));
        source.status = c.status;
        source.location = QString::fromLatin1(c.location);
        std::unique_ptr<DownloadRecord> record(makeDownloadRecord(source));
        EXPECT_EQ(record->url, QString::fromLatin1(c.expected));
        EXPECT_EQ(record->isPost, 0);
        EXPECT_EQ(record->postBody, QString());
    }

    // No response address is set here, so the request address is used, and it is cut after the
    // vq_param_str parameter: "&a=2&b=3" is gone. The lower-case method still counts as a post,
    // the type is put in lower case without its parameters, and the charset loses its quotes.
    DownloadSource post;
    post.method = "post";
    post.requestUrl = QUrl(QStringLiteral("http://a.test/f?vq_param_str=1&a=2&b=3"));
    post.referrer = QStringLiteral("http://a.test/form");
    post.body = "name=x&size=2";
    post.contentType = QStringLiteral("Application/Octet-Stream; charset=\"UTF-8\"");
    post.contentDisposition = QStringLiteral("attachment; filename=x.bin");
    // This is 21474836480, whose low 32 bits are all zero, so a length squeezed into 32 bits
    // anywhere on the way would show up as 0.
    post.expectedLength = int64_t(5) << 32;
    std::unique_ptr<DownloadRecord> record(makeDownloadRecord(post));
    EXPECT_EQ(record->url, QStringLiteral("http://a.test/f?vq_param_str=1"));
    EXPECT_EQ(record->isPost, 1);
    EXPECT_EQ(record->postBody, QStringLiteral("name=x&size=2"));
    EXPECT_EQ(record->referrer, QStringLiteral("http://a.test/form"));
    EXPECT_EQ(record->mimeType, QStringLiteral("application/octet-stream"));
    EXPECT_EQ(record->textEncoding, QStringLiteral("UTF-8"));
    EXPECT_EQ(record->contentDisposition, QStringLiteral("attachment; filename=x.bin"));
    EXPECT_EQ(record->expectedLength, int64_t(5) << 32);
}

TEST_F(Dialogs, ContentThePageCannotShowBecomesADownloadRecord)
{
    testsupport::HttpPeer server;
    ASSERT_TRUE(server.start(m_root.file("log.json"), {}, { "--with", "download_behaviours" })) << server.error();
    // The watcher adds to the records while the test waits for them and reads them, so each access
    // takes this mutex.
    std::mutex mutex;
    std::vector<DownloadRecord> records;
    wrapper.watch([&](ShellCommand& record) {
        if (record.type == wcmd::Download) {
            std::lock_guard<std::mutex> lock(mutex);
            // Copying the record frees the checks from the lifetime of the command's payload.
            records.push_back(*record.payloadAs<DownloadRecord>());
        }
    });
    CWebView* window = open();
    const QString base = QString::fromStdString(server.url("/"));
    // The base address lets the relative addresses of the form and of the second script resolve to
    // the test server.
    ASSERT_TRUE(load(window, QStringLiteral("<form id=f method=post action='/dl/file?size=10'><input name=a value=1><input name=b value=2></form>"), QUrl(base)));
    struct Case {
        const char* script;
        int isPost;
        const char* body;
        int64_t length;
    } cases[] = {
        { "document.getElementById('f').submit()", 1, "a=1&b=2", 10 },
        { "location.href = '/dl/file?size=5'", 0, "", 5 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        {
            std::lock_guard<std::mutex> lock(mutex);
            records.clear();
        }
        onEngine([&] { window->page()->mainFrame()->evaluateJavaScript(QString::fromLatin1(c.script)); });
        // The lock is held only while the predicate looks. Holding it across the whole wait would
        // keep the watcher from ever adding the record.
        ASSERT_TRUE(pumpMainUntil([&] { std::lock_guard<std::mutex> lock(mutex); return !records.empty(); }));
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_EQ(records[0].isPost, c.isPost);
        EXPECT_EQ(records[0].postBody, QString::fromLatin1(c.body));
        EXPECT_EQ(records[0].mimeType, QStringLiteral("application/octet-stream"));
        EXPECT_EQ(records[0].expectedLength, c.length);
        EXPECT_TRUE(records[0].url.startsWith(base + QStringLiteral("dl/file?size="))) << records[0].url.toStdString();
    }
    // The watcher refers to the local mutex and records, so it is taken off before they go out of
    // scope.
    wrapper.watch(nullptr);
}
