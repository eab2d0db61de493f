/*
 * Collects recorded addresses from the history and the bookmarks into one list that candidates()
 * clears and refills on each call. The returned reference is to that shared list, so a caller that
 * needs the items after the next call must copy them. A missing history, bookmark manager or root
 * adds nothing.
 */
#include "browserdata/completion/SmartUriDataProvider.h"

#include "browserdata/bookmarks/BookmarkManager.h"
#include "browserdata/history/HistoryModel.h"

SmartUriDataProvider::SmartUriDataProvider(BookmarkManager* bookmarks, HistoryModel* history)
    : m_bookmarks(bookmarks)
    , m_history(history)
{
}

SmartUriDataProvider::~SmartUriDataProvider() = default;

const std::vector<SmartUriItem>& SmartUriDataProvider::candidates(int kind)
{
    m_candidates.clear();
    switch (kind) {
    case TypedAddresses: appendTyped(); break;
    case History: appendHistory(); break;
    case Bookmarks: appendBookmarks(); break;
    case All:
        // The order matters to SmartUriModel, which reads the list from the back and so meets the
        // typed addresses first.
        appendHistory();
        appendBookmarks();
        appendTyped();
        break;
    default: break;
    }
    return m_candidates;
}

void SmartUriDataProvider::appendTyped()
{
    if (!m_history)
        return;
    for (const QString& url : m_history->inputUrls())
        m_candidates.push_back({url, QString()});
}

void SmartUriDataProvider::appendHistory()
{
    if (!m_history)
        return;
    for (const auto& record : m_history->generalItems())
        m_candidates.push_back({record->url, record->name});
}

void SmartUriDataProvider::appendBookmarks()
{
    const BookmarkItem* root = m_bookmarks ? m_bookmarks->root() : nullptr;
    if (!root)
        return;
    // Only direct children are looked at; bookmarks inside folders are not offered.
    for (const auto& child : root->children()) {
        if (child->type() == BookmarkItem::Bookmark)
            m_candidates.push_back({child->url(), QString()});
    }
}
