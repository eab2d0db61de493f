#pragma once
#include "tests/webview/view/TabViewTestSupport.h"

#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QWebFrame>
#include <QWebPage>

namespace tabtest {

// Tab tests against one loopback peer per test suite, serving the pages of
// tests/fixtures/webview/.
class FixturePeerTabTest : public TabViewTest {
protected:
    static void SetUpTestSuite()
    {
        s_logs = new testsupport::TempDir;
        s_peer = new testsupport::HttpPeer;
        ASSERT_TRUE(s_peer->start(s_logs->file("requests.log"), testsupport::fixturePath("webview"))) << s_peer->error();
    }
    static void TearDownTestSuite()
    {
        delete s_peer;
        s_peer = nullptr;
        delete s_logs;
        s_logs = nullptr;
    }
    // Loads a fixture into the tab's engine page, waits for the engine's own
    // finish and tells the tab as the window does. mobile: laid out at the
    // screen's width, not the desktop minimum.
    static bool loadIntoTab(VqWebView* tab, const std::string& file, bool mobile)
    {
        const QUrl url(QString::fromStdString(s_peer->url("/" + file)));
        CWebView* engineWindow = tab->coreWebView();
        bool ok = false;
        porttest::onEngine([&] {
            bool finished = false;
            auto connection = QObject::connect(engineWindow->page(), &QWebPage::loadFinished, [&](bool success) {
                finished = true;
                ok = success;
            });
            if (mobile)
                engineWindow->setMobilePage(true);
            engineWindow->page()->mainFrame()->load(url);
            porttest::serveEngineUntil([&] { return finished; });
            QObject::disconnect(connection);
            engineWindow->notifyViewState(1);
        });
        return ok;
    }

    inline static testsupport::TempDir* s_logs = nullptr;
    inline static testsupport::HttpPeer* s_peer = nullptr;
};

} // namespace tabtest
