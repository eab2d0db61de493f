/*
 * Builds the bookmark and history items, each factory wrapping its new object in a RefPtr at once.
 */
#include "browserdata/agents/UIBookmarkItem.h"

platform::RefPtr<UIBookmarkItem> UIBookmarkItem::bookmarkWithURL(const QString& url, const QString& title,
                                                                 platform::RefPtr<ui::Image> icon)
{
    return platform::RefPtr<UIBookmarkItem>(new UIBookmarkItem(url, title, std::move(icon)));
}

// The icon is taken by value and moved into the member, which passes the caller's reference along
// without another count change.
UIBookmarkItem::UIBookmarkItem(const QString& url, const QString& title, platform::RefPtr<ui::Image> icon)
    : m_url(url)
    , m_title(title)
    , m_icon(std::move(icon))
{
}

platform::RefPtr<UIHistoryItem> UIHistoryItem::historyWithURL(const QString& url, const QString& title,
                                                              platform::RefPtr<ui::Image> icon)
{
    return platform::RefPtr<UIHistoryItem>(new UIHistoryItem(url, title, std::move(icon)));
}
