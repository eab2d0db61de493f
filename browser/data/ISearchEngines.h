#pragma once
#include <QString>
#include <optional>

#include "platform/ui/Image.h"

// The search engines and the search history, filled by the browser data's
// search-engine agent; until it registers there is no engine and no
// history, so a search opens nothing.
class ISearchEngines {
public:
    virtual ~ISearchEngines() = default;
    virtual int engineCount() { return 0; }
    // Empty when the engine has no name.
    virtual QString nameAtIndex(int) { return QString(); }
    // The address template ("%s" for the encoded query); none when there is
    // no engine at the index, empty when the engine has no template.
    virtual std::optional<QString> hrefAtIndex(int) { return std::nullopt; }
    // Null while the icon is not decoded yet.
    virtual platform::RefPtr<ui::Image> iconAtIndex(int) { return nullptr; }
    virtual int searchHistoryCount() { return 0; }
    virtual QString historyAtIndex(int) { return QString(); }
    virtual void addHistory(const QString&) { }

    static ISearchEngines& standard();
    // Replaces the process-wide agent (null restores the empty one).
    static void setStandard(ISearchEngines* engines);
};
