#pragma once
#include <QString>

// Which tab of the home page each browser page showed last (0 navigation,
// 1 app center, 2 community), and the page whose home page opened last.
// The page features register the one list; page index -1 means the current
// page. Engine thread.
class IHomeTabList {
public:
    virtual ~IHomeTabList() = default;
    virtual int currentPageIndex() const = 0;
    virtual void setCurrentPageIndex(int index) = 0;
    // False for an index outside the list.
    virtual bool homeTabOfPage(int& tab, int index) const = 0;
    // Overwrites an entry inside the list, else appends at its end.
    virtual void setHomeTabOfPage(int tab, int index) = 0;
    // A closed page's entry goes; the later pages move down by one.
    virtual void removeHomeTabOfPage(int index) = 0;

    static void setList(IHomeTabList* list); // not owned; null removes it
    static IHomeTabList* list();
};

// The community page is offline when the page-business value "ut" is not
// empty and the first of its last two characters is "0".
inline bool isCommunityOffline(const QString& ut)
{
    return !ut.isEmpty() && ut.at(ut.size() >= 2 ? ut.size() - 2 : 0) == QLatin1Char('0');
}
