// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/BrisendaAppDelegate.h"
#include "app/LaunchServices.h"
#include "browser/pages/PageManager.h"
#include "browser/root/RootController.h"
#include "browser/tabbar/PageTabBarViewController.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/files/AppFolders.h"
#include "foundation/languages/LanguageImpl.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "hooks/documents/TextCodecProbe.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestHelpers.h"

namespace {

// Serves the main loop until the condition holds, for at most `seconds` of real time.
bool serveUntil(const std::function<bool()>& done, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (platform::RunLoop::main().runUntil(done, 0.02))
            return true;
    }
    return done();
}

// The browser as main() runs it: its page is still loading when the user
// closes its tab through the tab bar and quits straight away. Exits 0 once
// everything has gone down; the variables name the data root, the address
// and the peer's request log (the page loads once the peer has its request).
BRISENDA_TEST_HELPER(closeALoadingTabAndQuit)
{
    const char* root = std::getenv("BRISENDA_QUIT_ROOT");
    const char* url = std::getenv("BRISENDA_QUIT_URL");
    const char* log = std::getenv("BRISENDA_QUIT_LOG");
    if (!root || !url || !log)
        return 2;
    setDataRoot(QString::fromLocal8Bit(root));
    setBundlePath(QStringLiteral(BRISENDA_BINARY_DIR "/app"));
    QString error;
    if (!prepareDataRoot(error))
        return 2;
    textcodecs::setIcuDataDirectory();
    int code = 0;
    {
        LaunchServices services;
        RootController::setShowsGuide(false);
        BrisendaAppDelegate delegate(services);
        ui::Application& application = ui::Application::shared();
        application.setDelegate(&delegate);
        if (!application.launch({ QString::fromLocal8Bit(url) }))
            return 3;
        auto asked = [&] {
            QFile file(QString::fromLocal8Bit(log));
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"path\": \"/stall\"");
        };
        auto* tabBar = static_cast<PageTabBarViewController*>(GlobalController::instance()->getController(QStringLiteral("PageTabBar")).get());
        PageManager* pages = PageManager::current();
        if (!serveUntil([&] { return asked() && tabBar->tabView() && tabBar->tabView()->getItem(0) && pages && pages->pageCount() == 1; }, 60))
            code = 4;
        if (code == 0) {
            ui::Button* close = tabBar->tabView()->getItem(0)->btnClose.get();
            const ui::Point centre = close->convertPointToView(close->bounds().center(), nullptr);
            ui::InputDriver(*delegate.window()).tap(centre);
            // The closed page gave way to a fresh start page.
            if (pages->pageCount() != 1 || !pages->currentPage()->webProperty()->isHomePage())
                code = 5;
        }
        application.terminate();
        application.setDelegate(nullptr);
    }
    if (WebCoreWorkerThread* engine = EngineCommandQueue::engineThread())
        engine->stop();
    return code;
}

// Closing a loading tab and quitting at once ends the program with 0, for
// pages of either engine.
TEST(Quit, ClosingALoadingTabAndQuittingAtOnceEndsTheProgram)
{
    for (const char* engine : { "VqWebView", "UIWebView" }) {
        SCOPED_TRACE(engine);
        testsupport::TempDir data;
        testsupport::HttpPeer peer;
        ASSERT_TRUE(peer.start(data.file("requests.log"), {})) << peer.error();
        std::filesystem::create_directories(data.file("Library/Preferences"));
        std::ofstream(data.file("Library/Preferences/UserDefaults.json"))
            << "{\"NewUserGuideHasShown\": true, \"webViewEngine\": \"" << engine << "\"}";
        QProcess browser;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BRISENDA_QUIT_ROOT"), QString::fromStdString(data.path()));
        env.insert(QStringLiteral("BRISENDA_QUIT_URL"), QString::fromStdString(peer.url("/stall")));
        env.insert(QStringLiteral("BRISENDA_QUIT_LOG"), QString::fromStdString(data.file("requests.log")));
        browser.setProcessEnvironment(env);
        browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        browser.start(QStringLiteral("/proc/self/exe"), { QStringLiteral("--helper=closeALoadingTabAndQuit") });
        // Bounded only so that a hang fails here instead of at the suite's time-out.
        const bool ended = browser.waitForFinished(120000);
        if (!ended)
            browser.kill();
        EXPECT_TRUE(ended);
        EXPECT_EQ(browser.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(browser.exitCode(), 0);
    }
}

} // namespace
