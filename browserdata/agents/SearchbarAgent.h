#pragma once
#include "platform/core/RefPtr.h"
#include "platform/ui/Image.h"

#include <QString>
#include <memory>

class ISearchSiteSource;
class SuperSearchModel;

// The search bar's engines and past search texts. Main thread only.
class SearchbarAgent : public platform::RefCounted {
public:
    static platform::RefPtr<SearchbarAgent> standardSearchbarAgent();
    // Where the engines come from (null: the user-data service's model).
    static void setSearchSiteSource(ISearchSiteSource* source);
    ~SearchbarAgent() override;

    int engineCount() const;
    // Null outside the engine list; "" when the engine has none.
    QString nameAtIndex(int index) const;
    QString hrefAtIndex(int index) const;
    // Null outside the list and until the engine's icon is decoded.
    platform::RefPtr<ui::Image> iconAtIndex(int index) const;
    int searchHistoryCount() const;
    // "" outside the list.
    QString historyAtIndex(int index) const;
    void addHistory(const QString& text);
    void clear();
    void flush() { }

    SuperSearchModel* model() const { return m_searchModel.get(); }

private:
    SearchbarAgent();
    std::unique_ptr<SuperSearchModel> m_searchModel;
};
