#pragma once
#include "browserdata/completion/SmartUriItem.h"

#include <vector>

class BookmarkManager;
class HistoryModel;

// The recorded addresses that completion draws from.
class SmartUriDataProvider {
public:
    enum Kind { TypedAddresses = 0, History = 1, Bookmarks = 2, All = 3 };

    // Neither is owned; either may be null.
    SmartUriDataProvider(BookmarkManager* bookmarks, HistoryModel* history);
    virtual ~SmartUriDataProvider();

    // Refills the candidate list: typed addresses in file order (no titles);
    // the general history, most recent first, with titles; the bookmarks
    // directly under the root (no titles); or all three, history first.
    // Another kind leaves it empty.
    const std::vector<SmartUriItem>& candidates(int kind);

private:
    void appendTyped();
    void appendHistory();
    void appendBookmarks();

    std::vector<SmartUriItem> m_candidates;
    BookmarkManager* m_bookmarks;
    HistoryModel* m_history;
};
