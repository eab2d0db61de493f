#pragma once
#include <QString>
#include <memory>
#include <vector>

// One node of the bookmark tree: the root, a folder or a bookmark. A node
// owns its children, in display order (folders first, then bookmarks).
// Titles and addresses are compared exactly.
class BookmarkItem {
public:
    enum Type : unsigned { Root = 0, Folder = 1, Bookmark = 2 };

    BookmarkItem(unsigned type, BookmarkItem* parent, int id);
    BookmarkItem(const BookmarkItem&) = delete;
    BookmarkItem& operator=(const BookmarkItem&) = delete;

    // Renumbered at every save: the root 0, the others from 1.
    int id() const { return m_id; }
    void setId(int id) { m_id = id; }
    int parentId() const { return m_parentId; }
    void setParentId(int id) { m_parentId = id; }
    unsigned type() const { return m_type; }
    // A value of 4 or more leaves the type as it is.
    void setType(unsigned type);
    const QString& url() const { return m_url; }
    void setUrl(const QString& url) { m_url = url; }
    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }
    BookmarkItem* parent() const { return m_parent; }
    void setParent(BookmarkItem* parent) { m_parent = parent; }

    int childCount() const { return int(m_children.size()); }
    BookmarkItem* childAt(int index) const { return m_children[size_t(index)].get(); }
    const std::vector<std::unique_ptr<BookmarkItem>>& children() const { return m_children; }

    // index < 0 appends; 0 <= index <= childCount inserts there; a larger
    // index appends. The child's parent becomes this node.
    void insertChild(std::unique_ptr<BookmarkItem> child, int index);
    // Takes the child out of the list without deleting it; null when it is
    // not a child of this node.
    std::unique_ptr<BookmarkItem> removeChild(BookmarkItem* child);
    void clearChildren() { m_children.clear(); }

    // Index of the last folder in the leading run of folder children; -1
    // when the first child is no folder or there are none.
    int lastFolderIndex() const;
    BookmarkItem* findFolder(const QString& title) const;
    BookmarkItem* findBookmark(const QString& title) const;
    bool hasFolder(const QString& title) const { return findFolder(title) != nullptr; }
    // 2: a bookmark child with this title and url; 1: one with this title;
    // 0: none.
    int matchBookmark(const QString& title, const QString& url) const;
    // True when node is this node or lies beneath it.
    bool contains(const BookmarkItem* node) const;

private:
    int m_id;
    int m_reserved = -1;
    int m_parentId = -1;
    QString m_url;
    QString m_title;
    BookmarkItem* m_parent;
    unsigned m_type;
    std::vector<std::unique_ptr<BookmarkItem>> m_children;
};
