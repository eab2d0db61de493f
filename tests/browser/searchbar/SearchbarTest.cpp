/*
 * Checks how a typed query becomes a search address and what the search field does to the bars,
 * the page list and the history. The address builder is tested with a table; the rest runs a
 * launched browser with one fake engine owned by the fixture. The searchbar reads that engine's
 * template and icon and writes history into it. Tests move simulated time forward with advance()
 * and compare the recorded loads, history and frames.
 */
#include "tests/browser/root/BarsTestSupport.h"

#include "browser/data/ISearchEngines.h"
#include "browser/root/AppChrome.h"
#include "browser/searchbar/SearchUrl.h"
#include "browser/searchbar/SearchbarController.h"
#include "foundation/languages/LanguageImpl.h"

using namespace bartest;

namespace {

TEST(SearchUrl, QueriesAreDecodedThenEscapedSoNothingAddsParameters)
{
    // A nullopt url means the builder must refuse the query. Percent-decoding comes first, so a
    // broken escape such as %zz or a lone % fails, and %E4%B8 fails because it holds two of the
    // three bytes of one character.
    const struct {
        const char* query;
        std::optional<QString> url;
    } cases[] = {
        { "a b", QStringLiteral("http://s/?q=a%20b") },
        { "a%20b", QStringLiteral("http://s/?q=a%20b") }, // decoded first: not escaped twice
        { "AT&T", QStringLiteral("http://s/?q=AT%26T") },
        { "C++", QStringLiteral("http://s/?q=C%2B%2B") },
        { "x=1#y", QStringLiteral("http://s/?q=x%3D1%23y") },
        { "\xe4\xb8\xad", QStringLiteral("http://s/?q=%E4%B8%AD") },
        { "a-b.c_d~e", QStringLiteral("http://s/?q=a-b.c_d~e") },
        { "%zz", std::nullopt },
        { "50%", std::nullopt },
        { "%E4%B8", std::nullopt }, // no whole UTF-8 character
        { "", std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildSearchUrl(QStringLiteral("http://s/?q=%s"), QString::fromUtf8(c.query)), c.url) << c.query;
    // Both %s places are filled with the same escaped text, and a template without %s comes back
    // as it is.
    EXPECT_EQ(buildSearchUrl(QStringLiteral("http://s/%s?q=%s"), QStringLiteral("a b")), QStringLiteral("http://s/a%20b?q=a%20b"));
    EXPECT_EQ(buildSearchUrl(QStringLiteral("http://s/"), QStringLiteral("a")), QStringLiteral("http://s/"));
}

// One engine with a template and a history kept here.
class OneEngine : public ISearchEngines {
public:
    int engineCount() override { return 1; }
    QString nameAtIndex(int i) override { return i == 0 ? QStringLiteral("Find") : QString(); }
    std::optional<QString> hrefAtIndex(int i) override
    {
        // Indexes other than 0 have no template, which is how a stored engine index out of range
        // is played.
        if (i != 0)
            return std::nullopt;
        return QStringLiteral("http://find/?q=%s");
    }
    platform::RefPtr<ui::Image> iconAtIndex(int) override { return icon; }
    int searchHistoryCount() override { return int(history.size()); }
    QString historyAtIndex(int i) override { return i >= 0 && i < history.size() ? history[i] : QString(); }
    void addHistory(const QString& text) override { history.push_back(text); }
    QStringList history;
    platform::RefPtr<ui::Image> icon;
};

class Searchbar : public BarsTest {
protected:
    void SetUp() override
    {
        // The poll count is static and outlives a controller, so it starts from zero for each
        // test.
        SearchbarController::resetIconPolls();
        // The engine list is installed before the base set-up, so it is there for whatever that
        // starts.
        ISearchEngines::setStandard(&engines);
        BarsTest::SetUp();
    }
    void installAgentMaker() override
    {
        BarsTest::installAgentMaker();
        SearchbarController::registerControllerClass();
    }
    void TearDown() override
    {
        // The browser goes down first, while the engine list is still installed; only then is the
        // pointer to the fixture's member cleared, before that member is destroyed.
        BarsTest::TearDown();
        ISearchEngines::setStandard(nullptr);
    }
    // The cast is unchecked: it relies on the class registered in installAgentMaker() being the
    // one behind this name.
    SearchbarController& search() { return *static_cast<SearchbarController*>(bus->getController(QStringLiteral("Searchbar")).get()); }
    // Types into the field and ends the edit with the keyboard's search key.
    void searchFor(const QString& text)
    {
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(search().textField()->becomeFirstResponder());
        advance(0.5);
        window->sendText(text);
        window->sendKey(ui::Key::Return);
        advance(0.5);
    }
    OneEngine engines;
};

TEST_F(Searchbar, ASearchLoadsInTheCurrentPageAndJoinsTheHistory)
{
    launch();
    ui::View* address = addressbar().theView();
    ASSERT_TRUE(search().textField()->becomeFirstResponder());
    advance(0.5);
    EXPECT_TRUE(address->isHidden());
    ASSERT_TRUE(search().searchButton());
    EXPECT_FALSE(search().searchButton()->isEnabled());
    // While editing, the field spans 768 - 297 = 471 points from x 208, so it ends at 679 and
    // leaves 89 points at the right.
    EXPECT_EQ(search().theView()->frame(), ui::Rect(208, 4, 768 - 297, 32));
    ASSERT_TRUE(search().predictPopover());
    EXPECT_TRUE(search().predictPopover()->isPopoverVisible());
    window->sendText(QStringLiteral("AT&T"));
    EXPECT_TRUE(search().searchButton()->isEnabled());
    loads.clear();
    window->sendKey(ui::Key::Return);
    advance(0.5);
    EXPECT_FALSE(address->isHidden());
    EXPECT_FALSE(search().searchButton());
    EXPECT_EQ(search().textField()->text(), QString());
    EXPECT_EQ(search().theView()->frame(), ui::Rect(768 - 192, 4, 140, 32));
    EXPECT_EQ(engines.history, QStringList { QStringLiteral("AT&T") });
    EXPECT_EQ(loads, QStringList { QStringLiteral("1 http://find/?q=AT%26T") });

    // Private browsing: the search runs, the history stays.
    ui::UserDefaults::standard().setBool(true, QStringLiteral("NoFootmark"));
    loads.clear();
    searchFor(QStringLiteral("again"));
    EXPECT_EQ(engines.history, QStringList { QStringLiteral("AT&T") });
    EXPECT_EQ(loads, QStringList { QStringLiteral("1 http://find/?q=again") });
}

TEST_F(Searchbar, AnEmptyFieldSearchesNothingAndTheBarsComeBack)
{
    launch();
    loads.clear();
    searchFor(QString());
    EXPECT_TRUE(loads.isEmpty());
    EXPECT_TRUE(engines.history.isEmpty());
    EXPECT_FALSE(addressbar().theView()->isHidden());
    // A query that cannot be decoded opens nothing either, and no engine at
    // the stored index neither.
    searchFor(QStringLiteral("%zz"));
    EXPECT_FALSE(search().noEngineAlert());
    // Index 4 is past the one engine, so hrefAtIndex(4) answers nullopt.
    ui::UserDefaults::standard().setInteger(4, QStringLiteral("EngineIndex"));
    searchFor(QStringLiteral("fine"));
    EXPECT_TRUE(loads.isEmpty());
    // Neither was searched, so neither is history; without an engine the
    // user is told why.
    EXPECT_TRUE(engines.history.isEmpty());
    ASSERT_TRUE(search().noEngineAlert());
    EXPECT_TRUE(search().noEngineAlert()->isVisible());
    EXPECT_EQ(search().noEngineAlert()->message(), LanguageImpl::localizedString(QStringLiteral("NoSearchEngine")));
}

TEST_F(Searchbar, GlobalSearchOpensAPageRightAfterTheCurrentOne)
{
    launch();
    ASSERT_TRUE(pages().addNewPageWithUrl(QStringLiteral("http://b/"), -1, false, 0));
    // Back to page 0, with the second page behind it at index 1. A result added at the end would
    // land at 2; one added after the current page lands at 1 and pushes the second page to 2.
    pages().setActivePage(0, false);
    advance(0.5);
    send(QStringLiteral("Global.search"), QStringLiteral("Searchbar"), { { QStringLiteral("string"), QStringLiteral("a b") } });
    advance(0.5);
    EXPECT_EQ(urls(), (QStringList { QLatin1String(PageManager::kHomePage), QStringLiteral("http://find/?q=a%20b"), QStringLiteral("http://b/") }));
    EXPECT_EQ(pages().currentPageIndex(), 1);
    EXPECT_TRUE(engines.history.isEmpty());
}

TEST_F(Searchbar, TheIconIsLookedForAtMost31Times)
{
    launch();
    EXPECT_TRUE(search().isIconTimerRunning());
    // Forty steps make 20 simulated seconds without an icon; the count must stand at 31 by then
    // and the timer must have ended by itself.
    for (int step = 0; step < 40; ++step)
        advance(0.5);
    EXPECT_EQ(SearchbarController::iconPolls(), 31);
    EXPECT_FALSE(search().isIconTimerRunning());
}

TEST_F(Searchbar, TheIconPollStopsWhenTheIconArrives)
{
    launch();
    advance(1.2);
    engines.icon = ui::Image::imageNamed(QStringLiteral("tabbar/top_tab_favicon_home_nor.png"));
    ASSERT_TRUE(engines.icon);
    advance(0.5);
    EXPECT_FALSE(search().isIconTimerRunning());
    EXPECT_EQ(search().engineIconView()->image(), engines.icon);
    EXPECT_LE(SearchbarController::iconPolls(), 4);
}

TEST_F(Searchbar, RotationPresentsTheHistoryAgainAtTheFieldsNewPlace)
{
    launch();
    ASSERT_TRUE(search().textField()->becomeFirstResponder());
    advance(0.5);
    ASSERT_TRUE(search().predictPopover() && search().predictPopover()->isPopoverVisible());
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeLeft);
    ui::Rect wide = toolbar().theView()->frame();
    // The landscape width is set by hand before the size change is announced, so that the new
    // layout finds it.
    wide.setWidth(1024);
    toolbar().theView()->setFrame(wide);
    send(QStringLiteral("Rezud.sizeChanged"), QStringLiteral("Rezud"));
    ASSERT_TRUE(search().predictPopover());
    EXPECT_TRUE(search().predictPopover()->isPopoverVisible());
    // 1024 - 297 = 727 points, with the same 208 and 89 point margins as in portrait.
    EXPECT_EQ(search().theView()->frame(), ui::Rect(208, 4, 1024 - 297, 32));
    // Ending the edit returns the field to its resting place, 307 - 255 = 52 points from the right
    // edge as in portrait, but 255 wide instead of 140.
    search().textField()->resignFirstResponder();
    advance(0.5);
    // At rest it follows the application frame's width in landscape.
    EXPECT_EQ(search().theView()->frame(), ui::Rect(AppChrome::appFrame().width() - 307, 4, 255, 32));
}

} // namespace
