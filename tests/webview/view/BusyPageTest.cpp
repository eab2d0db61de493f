// A page whose script keeps the engine busy: the shell's questions give their
// fallback answer instead of waiting for it, and the settings reach the tab
// without the shell waiting.
#include "tests/webview/view/FixturePeerTabTest.h"

#include "foundation/thread/WebCoreWorkerThread.h"

#include <atomic>
#include <functional>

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

// Our own snippets run in the page, so a page can hold the engine inside them
// (here through a String method they call). A question then still ends with
// its fallback, while the engine is held, and the real answer comes back once
// the page lets go.
TEST_F(BusyPage, APageThatHoldsOurSnippetsGetsTheFallbackAnswer)
{
    VqWebView* view = makeView();
    ASSERT_TRUE(loadIntoTab(view, "dialogs.html", true));
    settle();
    CWebView* engineWindow = view->coreWebView();
    ASSERT_EQ(porttest::evaluate(engineWindow, QStringLiteral(R"JS(
        document.getElementById('q').focus();
        var lower = String.prototype.toLowerCase;
        String.prototype.toLowerCase = function () {
            if (window.holdFor) {
                var end = Date.now() + window.holdFor;
                window.holdFor = 0;
                while (Date.now() < end) { }
            }
            return lower.call(this);
        };
        'hooked')JS")),
        QStringLiteral("hooked"));
    WebViewWrapper* wrapper = view->wrapper();
    ASSERT_TRUE(wrapper->acceptsText()) << "the real answer, while the page lets go";
    ASSERT_FALSE(wrapper->inputRect().isEmpty());

    const struct {
        const char* question;
        std::function<bool()> fallback; // true when the answer is the fallback
    } cases[] = {
        { "acceptsText", [&] { return !wrapper->acceptsText(); } },
        { "inputRect", [&] { return wrapper->inputRect().isEmpty(); } },
    };
    WebCoreWorkerThread* engine = WebCoreWorkerThread::globalWebCoreThread();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        porttest::evaluate(engineWindow, QStringLiteral("window.holdFor = %1; 'set'").arg(2.5 * WebViewWrapper::kEngineQuestionTimeout * 1000));
        EXPECT_TRUE(c.fallback());
        std::atomic<bool> past { false };
        engine->performOnThread([&past] {
            past = true;
            porttest::wakeMain();
        });
        EXPECT_FALSE(past.load()) << "the answer came while the page held the engine";
        ASSERT_TRUE(porttest::waitOnMain([&] { return past.load(); }, 60));
        settle();
    }
    EXPECT_TRUE(wrapper->acceptsText()) << "the real answer again once the page let go";
    EXPECT_FALSE(wrapper->inputRect().isEmpty());
}

} // namespace
