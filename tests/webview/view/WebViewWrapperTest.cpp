/*
 * Drives a tab view and its wrapper through their public calls and checks which engine commands
 * come out, in what order and with which fields. The fixture registers a recording entry for each
 * command id of interest, and the tests read the results from the shared EngineLog. A test acts on
 * the view, calls settle() and then reads the log, clearing it first where earlier commands would
 * spoil an exact comparison.
 */
#include "tests/webview/view/TabViewTestSupport.h"

using namespace tabtest;

namespace {

class Wrapper : public TabViewTest {
protected:
    void SetUp() override
    {
        TabViewTest::SetUp();
        recordCommands({
            { 5, recordingEntry<EngineKeyEvent>("key", PayloadRule::Freed) },
            { 11, recordingEntry<QString>("load", PayloadRule::Freed) },
            { 13, recordingEntry<PagePropertiesRecord>("properties", PayloadRule::Sender) },
            { 16, recordingEntry<int>("stop", PayloadRule::Value) },
            { 26, recordingEntry<int>("cookies", PayloadRule::Value) },
            { 27, recordingEntry<int>("caches", PayloadRule::Value) },
            { 29, recordingEntry<int>("favicons", PayloadRule::Value) },
            { 89, recordingEntry<int>("forms", PayloadRule::Value) },
            { 105, recordingEntry<MyNaviRecord>("navi", PayloadRule::Sender) },
        });
    }
};

} // namespace

// The footmark goes to the engine before the load, except for the start page
// and while the user has switched footmarks off.
TEST_F(Wrapper, LoadSendsTheFootmarkFirst)
{
    VqWebView* view = makeView();
    struct Case {
        const char* url;
        bool noFootmark;
        std::vector<uint32_t> types;
    } cases[] = {
        { "ext:lp:lp_navi", false, { 11 } },
        { "http://example.test/", false, { 105, 11 } },
        { "http://example.test/", true, { 11 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EngineLog::instance().clear();
        // Written for both values, so a case does not depend on what the one before it left in the
        // shared defaults.
        ui::UserDefaults::standard().setBool(c.noFootmark, QStringLiteral("NoFootmark"));
        view->loadUrl(QString::fromLatin1(c.url));
        settle();
        EXPECT_EQ(EngineLog::instance().types(), c.types);
        const std::vector<Sent> sent = EngineLog::instance().sent();
        ASSERT_FALSE(sent.empty());
        // The load, 11, is last in each expected list, so back() is the load whether or not a
        // footmark precedes it.
        EXPECT_EQ(sent.back().text, QString::fromLatin1(c.url));
        // Just the second case gets here: entry 0 is command 105 with op 7, carrying the same
        // address as the load.
        if (sent.size() == 2) {
            EXPECT_EQ(sent[0].op, 7);
            EXPECT_EQ(sent[0].text, QString::fromLatin1(c.url));
        }
    }
}

TEST_F(Wrapper, KeysAndUserDataBecomeTheirCommands)
{
    VqWebView* view = makeView();
    view->input().handleKeyEvent(3);
    settle();
    EXPECT_TRUE(EngineLog::instance().sent().empty());

    view->input().handleKeyEvent(1);
    settle();
    const std::vector<Sent> keys = EngineLog::instance().sent();
    // One key event becomes two commands of type 5, told apart by op: 256 first, then 512, both
    // with code 13.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].type, 5u);
    EXPECT_EQ(keys[0].op, 256);
    EXPECT_EQ(keys[1].op, 512);
    EXPECT_EQ(keys[0].code, 13);
    EXPECT_EQ(keys[1].code, 13);

    EngineLog::instance().clear();
    view->input().handleKeyEvent(2);
    view->cleanUserData(15);
    settle();
    // The two 5s come from key event 2; cleanUserData(15) adds the other four. The comparison is
    // ordered, so 89 has to come before 29.
    std::vector<uint32_t> expected { 5, 5, 26, 27, 89, 29 };
    EXPECT_EQ(EngineLog::instance().types(), expected);
    EXPECT_EQ(EngineLog::instance().sent()[0].code, 8);
}

// Rows in the popover's order; an unset cell is null, a null string empty.
TEST_F(Wrapper, PagePropertiesInThePopoverOrder)
{
    VqWebView* view = makeView();
    // The engine's order differs from the rows': cells 0 to 4 end up in rows 2, 3, 0, 1 and 4, so
    // the unset cell 2 becomes row 0.
    EngineLog::instance().properties = { QStringLiteral("http://page.test/"), QStringLiteral("12 KB"), std::nullopt, QString(),
                                         QStringLiteral("UTF-8") };
    const std::vector<std::optional<QString>> rows = view->wrapper()->pageProperties();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_FALSE(rows[0].has_value());          // link: no cell
    ASSERT_TRUE(rows[1].has_value());
    EXPECT_TRUE(rows[1]->isEmpty());            // image: a null string
    EXPECT_FALSE(rows[1]->isNull());
    EXPECT_EQ(*rows[2], QStringLiteral("http://page.test/"));
    EXPECT_EQ(*rows[3], QStringLiteral("12 KB"));
    EXPECT_EQ(*rows[4], QStringLiteral("UTF-8"));
}

TEST_F(Wrapper, NavigationPageOperationsCarryTheirFields)
{
    VqWebView* view = makeView();
    // Starts at 0 so that the 1 checked below can come only from the answer.
    int8_t result = 0;
    view->addQuickVisitMyNaviAt(3, QStringLiteral("http://a.test/"), QStringLiteral("A"), true, &result);
    view->removeMyNaviAt(2);
    settle();
    const std::vector<Sent> sent = EngineLog::instance().sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].op, 4);
    EXPECT_EQ(sent[0].text, QStringLiteral("http://a.test/"));
    EXPECT_EQ(result, 1); // answered before the send returned
    EXPECT_EQ(sent[1].op, 3);
    EXPECT_TRUE(sent[1].text.isEmpty());
}

TEST_F(Wrapper, AWrapperOutsideATabIsNotFocused)
{
    // With a single pooled wrapper, back() is the one makeView() takes, so the same object is
    // checked before and after it joins a tab.
    WebViewWrapperPool& pool = WebViewWrapperPool::instance(1);
    WebViewWrapper* pooled = pool.back();
    ASSERT_NE(pooled, nullptr);
    EXPECT_FALSE(pooled->isFocused());
    VqWebView* view = makeView();
    EXPECT_EQ(view->wrapper(), pooled);
    EXPECT_TRUE(view->wrapper()->isFocused());
    view->setHidden(true);
    EXPECT_FALSE(view->wrapper()->isFocused());
}
