/*
 * Reads and writes the recorded tabs, with -1 resolved to the current page before each range
 * check.
 */
#include "features/hometabs/HomeTabList.h"

HomeTabList& HomeTabList::instance()
{
    static HomeTabList* list = new HomeTabList;
    return *list;
}

bool HomeTabList::homeTabOfPage(int& tab, int index) const
{
    index = resolved(index);
    if (index < 0 || index >= size())
        return false;
    tab = m_tabs[size_t(index)];
    return true;
}

void HomeTabList::setHomeTabOfPage(int tab, int index)
{
    index = resolved(index);
    // An index outside the list appends: with two entries, index 5 creates entry 2.
    if (index >= 0 && index < size())
        m_tabs[size_t(index)] = tab;
    else
        m_tabs.push_back(tab);
}

void HomeTabList::removeHomeTabOfPage(int index)
{
    index = resolved(index);
    if (index >= 0 && index < size())
        m_tabs.erase(m_tabs.begin() + index);
}
