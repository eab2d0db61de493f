#include "tests/port/ViewTestSupport.h"

#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

// What a hostile page can do with the objects the browser puts into its
// script window: pages from the loopback peer, judged by what they read and
// what the tab does afterwards (run under ASan, a freed browser object shows).
namespace {

using namespace viewtest;

class ScriptBridges : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        write("hostile.html",
            "<iframe src='same.html'></iframe>"
            "<script>"
            "window.deleted = [];"
            "['__vqTimers', '__vqView', '__vqMessageBridge', 'brisendaSelectionScroll'].forEach(function (n) {"
            "  if (window[n] && window[n].deleteLater) { window[n].deleteLater(); deleted.push(n); } });"
            "</script>");
        write("same.html",
            "<script>['__vqMessageBridge'].forEach(function (n) {"
            "  if (window[n] && window[n].deleteLater) window[n].deleteLater(); });</script>");
        write("other.html", "<p>another site</p>");
        write("next.html", "<body style='margin:0'><div style='height:3000px'></div></body>");
        ASSERT_TRUE(peer.start(pages.file("log.json"), pages.path())) << peer.error();
    }

    void write(const char* name, const QByteArray& bytes)
    {
        QFile file(QString::fromStdString(pages.file(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString at(const char* path, const char* host = "127.0.0.1") const
    {
        return QString::fromStdString(peer.url(path)).replace(QLatin1String("127.0.0.1"), QLatin1String(host));
    }
    bool loadUrl(CWebView* window, const QString& address)
    {
        bool ok = false;
        onEngine([&] {
            bool finished = false;
            auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->loading().loadURL(address);
            ok = serveEngineUntil([&] { return finished; });
            QObject::disconnect(connection);
        });
        settle();
        return ok;
    }
    static QString inChild(CWebView* window, int index, const QString& script)
    {
        QString out;
        onEngine([&] {
            const QList<QWebFrame*> children = window->page()->mainFrame()->childFrames();
            out = index < children.size() ? children.at(index)->evaluateJavaScript(script).toString() : QStringLiteral("(no frame)");
        });
        return out;
    }

    testsupport::TempDir pages;
    testsupport::HttpPeer peer;
};

TEST_F(ScriptBridges, APageThatDeletesItsBridgesHarmsOnlyItself)
{
    CWebView* window = openLaidOut();
    onEngine([&] { window->selectionUtils(); }); // its scroll bridge too
    ASSERT_TRUE(loadUrl(window, at("/hostile.html")));
    EXPECT_EQ(eval(window, "deleted.join(',')").toString().toStdString(),
        "__vqTimers,__vqView,__vqMessageBridge,brisendaSelectionScroll");
    onEngine([] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); });

    // It opens a window: the shell makes the new tab active and this one not.
    FakeWrapper other;
    CWebView* made = nullptr;
    shell.answer(wcmd::NewWindow, [&](ShellCommand& record) {
        made = open(&other);
        record.payloadAs<NewWindowRequest>()->result = made;
    });
    eval(window, "window.open('about:blank')");
    ASSERT_NE(made, nullptr);
    send(window, 82, 0);
    send(window, 82, 1);
    send(window, 82, 0);
    settle();

    // The tab's next document has every bridge again, and they work.
    ASSERT_TRUE(loadUrl(window, at("/next.html")));
    EXPECT_TRUE(eval(window, "window.__vqTimers.deferred").toBool()) << "the inactive tab postpones its timers";
    send(window, 82, 1);
    EXPECT_FALSE(eval(window, "window.__vqTimers.deferred").toBool());
    shell.clearAll();
    eval(window, "window.scrollTo(0, 700); postVqMessage('after')");
    settle();
    ASSERT_EQ(shell.scrolled().size(), 1u);
    EXPECT_EQ(shell.scrolled()[0], QPoint(0, 700));
    EXPECT_EQ(shell.count(wcmd::StatusText), 1);
    close(made);
}

// The tab's status is its own site's to set: a frame of another site gets no
// message bridge (its page hooks' bridge, which acts for that frame alone,
// the hooks' script keeps out of the page's reach). Every frame has a timer
// bridge of its own, which postpones that frame's timers and nothing else.
TEST_F(ScriptBridges, AFrameOfAnotherSiteGetsNoBridgeOfTheTab)
{
    CWebView* window = openLaidOut();
    ASSERT_TRUE(loadUrl(window, at("/next.html")));
    int loaded = 0;
    onEngine([&] {
        QWebFrame* main = window->page()->mainFrame();
        main->evaluateJavaScript(QStringLiteral(
            "var f = document.createElement('iframe'); f.src = '%1'; document.body.appendChild(f);"
            "var g = document.createElement('iframe'); g.src = '%2'; document.body.appendChild(g);")
                                     .arg(at("/other.html", "localhost"), at("/same.html")));
        // Each frame's own load: the page's can end before the second frame
        // has even committed.
        for (QWebFrame* child : main->childFrames())
            QObject::connect(child, &QWebFrame::loadFinished, [&](bool) { ++loaded; });
        serveEngineUntil([&] { return loaded == 2; });
    });
    const QString probe = QStringLiteral("[typeof __vqMessageBridge, typeof postVqMessage,"
                                         " typeof __vqTimers, typeof __vqView, location.hostname].join(',')");
    EXPECT_EQ(inChild(window, 0, probe).toStdString(), "undefined,undefined,object,undefined,localhost");
    EXPECT_EQ(inChild(window, 1, probe).toStdString(), "object,function,object,undefined,127.0.0.1");
    EXPECT_EQ(eval(window, probe).toString().toStdString(), "object,function,object,object,127.0.0.1");
}

} // namespace
