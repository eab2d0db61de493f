/*
 * Keeps one tab number per browser page in a vector whose positions are the page indexes.
 */
#pragma once
#include "port/pagefeatures/IHomeTabList.h"
#include <vector>

// The home tab of each browser page, for the whole run (not saved).
class HomeTabList final : public IHomeTabList {
public:
    static HomeTabList& instance();

    int currentPageIndex() const override { return m_currentPageIndex; }
    void setCurrentPageIndex(int index) override { m_currentPageIndex = index; }
    bool homeTabOfPage(int& tab, int index) const override;
    void setHomeTabOfPage(int tab, int index) override;
    void removeHomeTabOfPage(int index) override;
    int size() const { return int(m_tabs.size()); }

private:
    // Passes other indexes through unchecked; callers must test the range.
    int resolved(int index) const { return index == -1 ? m_currentPageIndex : index; }

    // Changes only through the setter: removing a page's tab does not shift it.
    int m_currentPageIndex = 0;
    std::vector<int> m_tabs;
};
