#include "port/pagefeatures/IHomeTabList.h"
#include "tests/port/PortTestSupport.h"

#include <gtest/gtest.h>

using namespace porttest;

namespace {

// The list as the engine window uses it (the page features register theirs).
class TabList : public IHomeTabList {
public:
    int currentPageIndex() const override { return current; }
    void setCurrentPageIndex(int index) override { current = index; }
    bool homeTabOfPage(int& tab, int index) const override
    {
        if (index < 0 || index >= int(tabs.size()))
            return false;
        tab = tabs[size_t(index)];
        return true;
    }
    void setHomeTabOfPage(int tab, int index) override
    {
        if (index >= 0 && index < int(tabs.size()))
            tabs[size_t(index)] = tab;
        else
            tabs.push_back(tab);
    }
    void removeHomeTabOfPage(int index) override
    {
        if (index >= 0 && index < int(tabs.size()))
            tabs.erase(tabs.begin() + index);
    }
    int current = 0;
    std::vector<int> tabs;
};

const char kHomePage[] =
    "<html><body><script>var clicks = [];</script>"
    "<div id='mynavi' onclick='clicks.push(\"mynavi\")'>a</div>"
    "<div id='appcenter' onclick='clicks.push(\"appcenter\")'>b</div>"
    "<div id='tarnis' onclick='clicks.push(\"tarnis\")'>c</div></body></html>";

class HomeTabCommands : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        onEngine([this] { IHomeTabList::setList(&list); });
    }
    void TearDown() override
    {
        onEngine([] { IHomeTabList::setList(nullptr); });
        PortTest::TearDown();
    }
    // The tabs clicked since the last call.
    QString clicked(CWebView* window)
    {
        settle();
        return evaluate(window, QStringLiteral("var c = clicks.join(','); clicks = []; c"));
    }
    TabList list;
};

} // namespace

// 108 shows a page's stored tab (a page without one gets the navigation
// tab), clicking only when the page or the tab changed; 109 shows the
// navigation tab; 107 drops a closed page's entry.
TEST_F(HomeTabCommands, TheShellsCommandsSelectTheStoredOrTheNavigationTab)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, QString::fromLatin1(kHomePage), QUrl(QStringLiteral("ext:lp:lp_navi"))));
    post(window, 108, 0);
    EXPECT_EQ(clicked(window), "mynavi");
    onEngine([&] { list.tabs = { 1, 0 }; });
    post(window, 108, 0);
    EXPECT_EQ(clicked(window), "");
    post(window, 108, 1);
    EXPECT_EQ(clicked(window), "mynavi");
    post(window, 108, 0);
    EXPECT_EQ(clicked(window), "appcenter");
    post(window, 109, 0);
    EXPECT_EQ(clicked(window), "mynavi");
    // A page without an entry appends one, whatever its index.
    post(window, 108, 5);
    settle();
    onEngine([&] { EXPECT_EQ(list.tabs, (std::vector<int> { 1, 0, 0 })); });
    post(window, 107, 0);
    settle();
    onEngine([&] { EXPECT_EQ(list.tabs, (std::vector<int> { 0, 0 })); });
}

// Other pages than the home page are left alone.
TEST_F(HomeTabCommands, OnlyTheHomePageHasTabs)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, QString::fromLatin1(kHomePage)));
    post(window, 108, 0);
    EXPECT_EQ(clicked(window), "");
    onEngine([&] { EXPECT_TRUE(list.tabs.empty()); });
}
