/*
 * Tests how the shell's answers take effect in a window. Numbered commands are posted or sent to
 * it, and the result is read from a recording store, a recording element or the page itself.
 * Checks on posted commands come after settle(), so that the queued work has been done before the
 * recordings are read.
 */
#include "port/pagefeatures/WindowPageFeatures.h"
#include "port/pagefeatures/FeatureCommands.h"
#include "port/pagefeatures/IElementRequest.h"
#include "port/pagefeatures/IFormAutoFillStore.h"
#include "tests/port/PortTestSupport.h"

#include <gtest/gtest.h>

using namespace porttest;

namespace {

class RecordingStore : public IFormAutoFillStore {
public:
    void setFormAutoFillOption(CWebView& window, int answer) override { calls.push_back({ &window, answer }); }
    void clearAll(CWebView& window) override { calls.push_back({ &window, -1 }); }
    std::vector<std::pair<CWebView*, int>> calls; // -1: cleared
};

class RecordingElement : public IElementRequest {
public:
    void answerElementRequest(int type, int value) override { answers.push_back({ type, value }); }
    std::vector<std::pair<int, int>> answers;
};

class ShellAnswers : public PortTest {
protected:
    void TearDown() override
    {
        // The store is a local of the test body, so the global pointer is cleared here; otherwise
        // a later test would reach a destroyed object.
        FormAutoFillStore::set(nullptr);
        PortTest::TearDown();
    }
};

} // namespace

// The save-password answer and the clearing of saved form data reach the
// store with the window they are for; without a store nothing happens.
TEST_F(ShellAnswers, FormAnswersGoToTheAutoFillStore)
{
    CWebView* window = open();
    post(window, 87, 1);
    post(window, 89);
    // Settled before the store is set: a command still waiting would be recorded late and break
    // the exact comparison below.
    settle();
    RecordingStore store;
    FormAutoFillStore::set(&store);
    post(window, 87, 1);
    post(window, 87, 0);
    post(window, 89);
    settle();
    EXPECT_EQ(store.calls, (std::vector<std::pair<CWebView*, int>> { { window, 1 }, { window, 0 }, { window, -1 } }));
}

// An element's request goes to the shell as 55; only an answer of types 1
// to 4 reaches the element, once.
TEST_F(ShellAnswers, AnElementHearsOneAnswerOfItsKinds)
{
    CWebView* window = open();
    RecordingElement element;
    onEngine([&] { window->pageFeatures().postElementRequest(&element, 4, QStringLiteral("app item")); });
    settle();
    EXPECT_EQ(wrapper.count(wcmd::ElementRequest), 1);
    // Types 0 and 5 lie just outside the range and leave the request open. The answer 4/7 is then
    // delivered and uses the request up, so 3/9 finds nobody waiting although its type is valid.
    for (ElementAnswer answer : { ElementAnswer { 0, 5 }, ElementAnswer { 5, 5 }, ElementAnswer { 4, 7 }, ElementAnswer { 3, 9 } })
        EngineCommandQueue::instance().post(command(window, 88, new ElementAnswer(answer)));
    settle();
    EXPECT_EQ(element.answers, (std::vector<std::pair<int, int>> { { 4, 7 } }));

    onEngine([&] {
        window->pageFeatures().postElementRequest(&element, 1, QString());
        window->pageFeatures().forgetElementRequest(&element);
    });
    EngineCommandQueue::instance().post(command(window, 88, new ElementAnswer { 1, 2 }));
    settle();
    // Still only the 4/7 from before: the answer 1/2 has a valid type, but its request was
    // forgotten first.
    EXPECT_EQ(element.answers.size(), 1u);
}

TEST_F(ShellAnswers, TheReaderSwitchSetsThePagesReaderFlag)
{
    CWebView* window = open();
    for (int on : { 1, 0, 1 }) {
        ASSERT_TRUE(send(window, 102, on));
        // Starts as the opposite of the expected value, so the check cannot pass unless the flag
        // is really read.
        bool flag = !on;
        onEngine([&] { flag = window->smartReaderEnabled(); });
        EXPECT_EQ(flag, on != 0);
    }
}
