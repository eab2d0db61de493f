/*
 * Builds bookmark and history entries, handing each new object straight to a RefPtr so that no raw
 * owner remains.
 */
#include "browserdata/agents/BookmarkEntry.h"

platform::RefPtr<BookmarkEntry> BookmarkEntry::bookmarkWithURL(const QString& url, const QString& title,
                                                                 platform::RefPtr<ui::Image> icon)
{
    return platform::RefPtr<BookmarkEntry>(new BookmarkEntry(url, title, std::move(icon)));
}

BookmarkEntry::BookmarkEntry(const QString& url, const QString& title, platform::RefPtr<ui::Image> icon)
    : m_url(url)
    , m_title(title)
    , m_icon(std::move(icon))
{
}

platform::RefPtr<HistoryEntry> HistoryEntry::historyWithURL(const QString& url, const QString& title,
                                                              platform::RefPtr<ui::Image> icon)
{
    // The inherited constructor fills only address, title and icon; class type and time type stay
    // 0 until the caller sets them.
    return platform::RefPtr<HistoryEntry>(new HistoryEntry(url, title, std::move(icon)));
}
