/*
 * Keeps the links of the bookmark tree: each node owns its children through unique_ptr and points
 * back to its parent without owning it. Moving a node means removeChild on the old parent, then
 * insertChild on the new one, which sets the back pointer. Searches look at direct children only,
 * while contains() climbs the parent pointers.
 */
#include "browserdata/bookmarks/BookmarkItem.h"

#include <algorithm>

BookmarkItem::BookmarkItem(unsigned type, BookmarkItem* parent, int id)
    : m_id(id)
    , m_parent(parent)
    , m_type(type)
{
    (void)m_reserved;
}

void BookmarkItem::setType(unsigned type)
{
    if (type < 4)
        m_type = type;
}

void BookmarkItem::insertChild(std::unique_ptr<BookmarkItem> child, int index)
{
    if (!child)
        return;
    child->m_parent = this;
    if (index < 0 || index > childCount())
        m_children.push_back(std::move(child));
    else
        m_children.insert(m_children.begin() + index, std::move(child));
}

std::unique_ptr<BookmarkItem> BookmarkItem::removeChild(BookmarkItem* child)
{
    const auto it = std::find_if(m_children.begin(), m_children.end(),
                                 [&](const auto& owned) { return owned.get() == child; });
    if (it == m_children.end())
        return nullptr;
    // Ownership is moved out before the erase, which would otherwise delete the node. Its parent
    // pointer still names this node until it is inserted elsewhere.
    std::unique_ptr<BookmarkItem> taken = std::move(*it);
    m_children.erase(it);
    return taken;
}

int BookmarkItem::lastFolderIndex() const
{
    // Stops at the first child that is no folder: folder, folder, bookmark, folder gives 1, so a
    // new folder belongs at index 2.
    int last = -1;
    while (last + 1 < childCount() && m_children[size_t(last + 1)]->type() == Folder)
        ++last;
    return last;
}

BookmarkItem* BookmarkItem::findFolder(const QString& title) const
{
    for (const auto& child : m_children) {
        if (child->type() == Folder && child->title() == title)
            return child.get();
    }
    return nullptr;
}

BookmarkItem* BookmarkItem::findBookmark(const QString& title) const
{
    for (const auto& child : m_children) {
        if (child->type() == Bookmark && child->title() == title)
            return child.get();
    }
    return nullptr;
}

int BookmarkItem::matchBookmark(const QString& title, const QString& url) const
{
    int match = 0;
    for (const auto& child : m_children) {
        if (child->type() != Bookmark || child->title() != title)
            continue;
        if (child->url() == url)
            return 2;
        // The search goes on after a title match, since a later child of the same title may also
        // have the url and raise the answer to 2.
        match = 1;
    }
    return match;
}

bool BookmarkItem::contains(const BookmarkItem* node) const
{
    // Climbs from the node to the root, so the cost is its depth; a null node gives false.
    for (; node; node = node->parent()) {
        if (node == this)
            return true;
    }
    return false;
}
