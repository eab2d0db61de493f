// The history and reader answers the shell reads together, in one question,
// follow the page's history as the separate questions do.
#include "tests/webview/view/FixturePeerTabTest.h"

#include <QWebHistory>

using namespace tabtest;

namespace {

class NavigationState : public FixturePeerTabTest { };

// Goes back one page and waits for that load to finish. The history must have an earlier entry, or
// no load would finish. The signal is connected before back() so that it cannot be missed, and
// disconnected afterwards because the handler refers to a local variable.
void goBackOnEngine(VqWebView* tab)
{
    CWebView* engineWindow = tab->coreWebView();
    porttest::onEngine([&] {
        bool finished = false;
        auto connection = QObject::connect(engineWindow->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
        engineWindow->page()->history()->back();
        porttest::serveEngineUntil([&] { return finished; });
        QObject::disconnect(connection);
    });
}

TEST_F(NavigationState, OneQuestionFollowsTheHistory)
{
    VqWebView* view = makeView();
    const EngineWindowProxy::NavigationState fresh = view->navigationState();
    EXPECT_FALSE(fresh.canGoBack);
    EXPECT_FALSE(fresh.canGoForward);
    EXPECT_FALSE(fresh.inSmartReader);

    ASSERT_TRUE(loadIntoTab(view, "long.html", false));
    ASSERT_TRUE(loadIntoTab(view, "dialogs.html", false));
    settle();
    // The steps build on each other: after two loads the tab is on the second page, and going back
    // leaves it on the first, which swaps both answers.
    const struct {
        const char* after;
        bool goBackFirst;
        bool back;
        bool forward;
    } steps[] = {
        { "two pages", false, true, false },
        { "going back", true, false, true },
    };
    for (const auto& step : steps) {
        if (step.goBackFirst)
            goBackOnEngine(view);
        settle();
        const EngineWindowProxy::NavigationState state = view->navigationState();
        EXPECT_EQ(state.canGoBack, step.back) << step.after;
        EXPECT_EQ(state.canGoForward, step.forward) << step.after;
        // The combined answer is also compared with the separate questions, so the two ways of
        // asking cannot drift apart.
        EXPECT_EQ(state.canGoBack, view->canGoBack()) << step.after;
        EXPECT_EQ(state.canGoForward, view->canGoForward()) << step.after;
        EXPECT_FALSE(state.inSmartReader) << step.after;
    }
}

} // namespace
