// A page whose script keeps the engine busy: the shell's questions give their
// fallback answer instead of waiting for it, and the settings reach the tab
// without the shell waiting.
#include "tests/webview/view/FixturePeerTabTest.h"

#include "foundation/thread/WebCoreWorkerThread.h"

#include <atomic>

using namespace tabtest;

namespace {

class BusyPage : public FixturePeerTabTest { };

TEST_F(BusyPage, TheShellsQuestionsDoNotWaitForABusyScript)
{
    VqWebView* view = makeView();
    ASSERT_TRUE(loadIntoTab(view, "long.html", false));
    ASSERT_TRUE(loadIntoTab(view, "dialogs.html", false));
    settle();
    WebViewWrapper* wrapper = view->wrapper();
    ASSERT_TRUE(wrapper->canGoBack()) << "the real answer, while the engine is free";

    // The page busies the engine for far longer than a question may wait.
    CWebView* engineWindow = view->coreWebView();
    std::atomic<bool> scriptDone { false };
    std::atomic<bool> engineServed { false };
    WebCoreWorkerThread* engine = WebCoreWorkerThread::globalWebCoreThread();
    engine->performOnThread([engineWindow, &scriptDone] {
        engineWindow->page()->mainFrame()->evaluateJavaScript(
            QStringLiteral("(function () { var end = Date.now() + %1; while (Date.now() < end) { } })()")
                .arg(5 * WebViewWrapper::kEngineQuestionTimeout * 1000));
        scriptDone = true;
        porttest::wakeMain();
    });
    engine->performOnThread([&engineServed] { engineServed = true; });

    EXPECT_FALSE(wrapper->canGoBack()) << "the fallback";
    EXPECT_FALSE(wrapper->canGoForward());
    wrapper->updateSettings(WebViewWrapper::allSettingGroups()); // posted: nothing waits for its answer
    EXPECT_FALSE(engineServed.load()) << "the answers came while the script still ran";
    EXPECT_FALSE(scriptDone.load());

    ASSERT_TRUE(porttest::waitOnMain([&] { return scriptDone.load(); }, 60));
    settle();
    EXPECT_TRUE(wrapper->canGoBack()) << "the engine answers again once the script ends";
}

} // namespace
