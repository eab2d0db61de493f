/*
 * Checks a list that keeps one home tab number per page, in page order, and a rule that reads a
 * page's offline state from a string. The helper copies a list out through its getter, so that a
 * whole list can be compared after a change.
 */
#include "features/hometabs/HomeTabList.h"
#include <gtest/gtest.h>

namespace {

std::vector<int> entries(const HomeTabList& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.size(); ++i) {
        int tab = -1;
        list.homeTabOfPage(tab, i);
        out.push_back(tab);
    }
    return out;
}

} // namespace

TEST(HomeTabList, EntriesFollowTheirPagesAndUnknownIndicesAppend)
{
    HomeTabList list;
    int tab = -1;
    EXPECT_FALSE(list.homeTabOfPage(tab, 0));
    list.setHomeTabOfPage(0, 0);
    list.setHomeTabOfPage(1, 1);
    list.setHomeTabOfPage(2, 2);
    // Closing page 1 moves page 2 to index 1.
    list.removeHomeTabOfPage(1);
    EXPECT_EQ(entries(list), (std::vector<int> { 0, 2 }));
    // An index past the end appends, whatever it was.
    list.setHomeTabOfPage(1, 5);
    EXPECT_EQ(entries(list), (std::vector<int> { 0, 2, 1 }));
    list.removeHomeTabOfPage(7);
    list.removeHomeTabOfPage(-2);
    EXPECT_EQ(list.size(), 3);
    EXPECT_FALSE(list.homeTabOfPage(tab, 3));
    // -1 is the current page.
    list.setCurrentPageIndex(1);
    ASSERT_TRUE(list.homeTabOfPage(tab, -1));
    EXPECT_EQ(tab, 2);
    // With page 1 current this turns 0, 2, 1 into 0, 0, 1; the removal then takes the middle
    // entry.
    list.setHomeTabOfPage(0, -1);
    list.removeHomeTabOfPage(-1);
    EXPECT_EQ(entries(list), (std::vector<int> { 0, 1 }));
}

TEST(HomeTabList, TheCommunityPageIsOfflineByTheNextToLastCharacterOfUt)
{
    const struct {
        const char* ut;
        // A single character is judged by itself, so "0" is offline.
        bool offline;
    } cases[] = { { "", false }, { "0", true }, { "1", false }, { "01", true }, { "x01", true }, { "11", false }, { "10", false } };
    for (const auto& c : cases)
        EXPECT_EQ(isCommunityOffline(QString::fromLatin1(c.ut)), c.offline) << c.ut;
}
