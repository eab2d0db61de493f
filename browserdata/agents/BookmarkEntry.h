#pragma once
#include "platform/core/RefPtr.h"
#include "platform/ui/Image.h"

#include <QString>

class BookmarkItem;

// A bookmark as the screens and the agents pass it around. An item the
// bookmark agent made also carries a handle to its node (memory only, never
// stored), so a delete or an edit reaches that bookmark and no other one of
// the same title.
class BookmarkEntry : public platform::RefCounted {
public:
    static platform::RefPtr<BookmarkEntry> bookmarkWithURL(const QString& url, const QString& title,
                                                            platform::RefPtr<ui::Image> icon);
    BookmarkEntry(const QString& url, const QString& title, platform::RefPtr<ui::Image> icon);

    const QString& url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }
    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    const platform::RefPtr<ui::Image>& icon() const { return m_icon; }
    void setIcon(platform::RefPtr<ui::Image> icon) { m_icon = std::move(icon); }
    unsigned tag() const { return m_tag; }
    void setTag(unsigned tag) { m_tag = tag; }

    // The node this item was made from; null for items the screens built.
    BookmarkItem* node() const { return m_node; }
    void setNode(BookmarkItem* node) { m_node = node; }

private:
    QString m_url;
    QString m_title;
    platform::RefPtr<ui::Image> m_icon;
    unsigned m_tag = 0;
    BookmarkItem* m_node = nullptr;
};

// One history entry: an ordinary visit (class type 0) or a page read in the
// reader (class type 1, with the address it was read from).
class HistoryEntry : public BookmarkEntry {
public:
    static platform::RefPtr<HistoryEntry> historyWithURL(const QString& url, const QString& title,
                                                          platform::RefPtr<ui::Image> icon);
    using BookmarkEntry::BookmarkEntry;

    int classType() const { return m_classType; }
    void setClassType(int type) { m_classType = type; }
    // 0 today, 1 yesterday, 2 earlier.
    int timeType() const { return m_timeType; }
    void setTimeType(int type) { m_timeType = type; }
    const QString& oldUrl() const { return m_oldUrl; }
    void setOldUrl(const QString& url) { m_oldUrl = url; }

private:
    int m_classType = 0;
    int m_timeType = 0;
    QString m_oldUrl;
};
