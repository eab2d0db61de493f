/*
 * Reads and edits the bookmark tree held by BookmarkManager, addressing folders by slash-separated
 * titles and bookmarks by title or by a node pointer kept in the entry. Reads copy nodes into
 * entries that remember their node, and later edits check that pointer against the tree through
 * liveNode() before using it. Successful edits change the tree in memory and schedule a delayed
 * save, while flush() and clear() save at once. Moves detach a node, try to add it elsewhere and,
 * on failure, put it back at its old index.
 */
#include "browserdata/agents/BookmarkAgent.h"

#include "browserdata/agents/FaviconLookup.h"
#include "browserdata/bookmarks/BookmarkManager.h"

namespace {
BookmarkAgent* s_shared = nullptr;
BookmarkManager* s_manager = nullptr;
constexpr double kSaveDelay = 0.5;

QString orEmpty(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// Gives the node its parent but does not put it in the tree; that is left to
// BookmarkManager::add().
std::unique_ptr<BookmarkItem> makeBookmark(const BookmarkEntry& item, BookmarkItem* folder)
{
    auto node = std::make_unique<BookmarkItem>(BookmarkItem::Bookmark, folder, int(item.tag()));
    node->setUrl(item.url());
    node->setTitle(item.title());
    return node;
}

// Walks down from the root so a handle whose node is gone is never read.
bool treeHolds(const BookmarkItem* folder, const BookmarkItem* node)
{
    // Compares addresses only and never reads through the node being sought. The folder passed in
    // is not compared itself, so the root does not count as held.
    for (const auto& child : folder->children()) {
        if (child.get() == node || treeHolds(child.get(), node))
            return true;
    }
    return false;
}

int indexOfChild(BookmarkItem* parent, BookmarkItem* child)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        if (parent->childAt(i) == child)
            return i;
    }
    return -1;
}
} // namespace

platform::RefPtr<BookmarkAgent> BookmarkAgent::standardBookmarkAgent()
{
    // A raw pointer, so it does not keep the agent alive. The destructor resets it, and the next
    // call then creates a fresh agent.
    if (!s_shared)
        s_shared = new BookmarkAgent;
    return platform::RefPtr<BookmarkAgent>(s_shared);
}

void BookmarkAgent::setBookmarkManager(BookmarkManager* manager)
{
    // The agent does not take ownership. Null returns to the manager's own shared instance.
    s_manager = manager;
}

BookmarkManager* BookmarkAgent::bookmarkManager()
{
    return s_manager ? s_manager : &BookmarkManager::instance();
}

BookmarkAgent::~BookmarkAgent()
{
    if (s_shared == this)
        s_shared = nullptr;
}

bool BookmarkAgent::flush()
{
    return bookmarkManager()->saveNow();
}

bool BookmarkAgent::clear()
{
    BookmarkManager* manager = bookmarkManager();
    manager->clear();
    // Written at once rather than after the usual delay, and the result reports whether that save
    // worked.
    return manager->saveNow();
}

QString BookmarkAgent::appendPathComponent(const QString& base, const QString& component)
{
    // Repeated slashes collapse and a trailing one is dropped: "/a/" and "/b/" join to "/a///b/",
    // which becomes "/a/b". A lone "/" is kept, so the root still has a path.
    QString joined = base + QLatin1Char('/') + component;
    QString out;
    for (QChar c : joined) {
        if (c == QLatin1Char('/') && out.endsWith(QLatin1Char('/')))
            continue;
        out += c;
    }
    if (out.size() > 1 && out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

BookmarkItem* BookmarkAgent::resolveFolder(const QString& path) const
{
    BookmarkItem* folder = bookmarkManager()->root();
    if (!folder)
        return nullptr;
    // Empty pieces are skipped, so "a/b", "/a/b" and "/a//b/" reach the same folder, and a path of
    // nothing but slashes gives the root.
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        folder = folder->findFolder(piece);
        if (!folder)
            return nullptr;
    }
    return folder;
}

BookmarkItem* BookmarkAgent::liveNode(const BookmarkEntry& item) const
{
    BookmarkItem* node = item.node();
    BookmarkItem* root = bookmarkManager()->root();
    // The tree is searched before the type is read, because the node may have been deleted since
    // the entry was made. A folder's node also gives null here.
    if (!node || !root || !treeHolds(root, node))
        return nullptr;
    return node->type() == BookmarkItem::Bookmark ? node : nullptr;
}

BookmarkItemList BookmarkAgent::itemsOf(BookmarkItem* folder) const
{
    BookmarkItemList items;
    for (const auto& child : folder->children()) {
        if (child->type() != BookmarkItem::Bookmark)
            continue;
        auto item = BookmarkEntry::bookmarkWithURL(orEmpty(child->url()), orEmpty(child->title()),
                                                    favoriteIconForUrl(child->url()));
        // The entry keeps a plain pointer to the node, which is why edits pass it through
        // liveNode() first.
        item->setNode(child.get());
        items.push_back(item);
    }
    return items;
}

BookmarkItemList BookmarkAgent::rootItems() const
{
    BookmarkItem* root = bookmarkManager()->root();
    return root ? itemsOf(root) : BookmarkItemList();
}

// No value means that the path leads nowhere; an existing folder without bookmarks gives an empty
// list.
std::optional<BookmarkItemList> BookmarkAgent::itemsInFolder(const QString& path) const
{
    BookmarkItem* folder = resolveFolder(path);
    if (!folder)
        return std::nullopt;
    return itemsOf(folder);
}

// Lists direct subfolders only, with the same split between a missing folder and an empty one as
// itemsInFolder().
std::optional<QStringList> BookmarkAgent::getFolders(const QString& path) const
{
    BookmarkItem* folder = resolveFolder(path);
    if (!folder)
        return std::nullopt;
    QStringList titles;
    for (const auto& child : folder->children()) {
        if (child->type() == BookmarkItem::Folder)
            titles << orEmpty(child->title());
    }
    return titles;
}

bool BookmarkAgent::addBookmark(const BookmarkEntry& item)
{
    BookmarkManager* manager = bookmarkManager();
    BookmarkItem* root = manager->root();
    if (!root)
        return false;
    // The title decides: a bookmark found by it gets the new address, and no second entry is
    // added.
    if (BookmarkItem* same = manager->findBookmarkFromEnd(root, item.title())) {
        same->setUrl(item.url());
        manager->scheduleSave(kSaveDelay);
        return true;
    }
    auto node = makeBookmark(item, root);
    if (!manager->add(node, root))
        return false;
    manager->scheduleSave(kSaveDelay);
    return true;
}

// The folder must not be null; the callers here resolve and check it first.
bool BookmarkAgent::addToFolder(const BookmarkEntry& item, BookmarkItem* folder)
{
    BookmarkManager* manager = bookmarkManager();
    // An existing match keeps its place in the folder and only its address changes. Otherwise a
    // new node is added.
    if (folder->matchBookmark(item.title(), item.url()) != 0) {
        folder->findBookmark(item.title())->setUrl(item.url());
    } else {
        auto node = makeBookmark(item, folder);
        if (!manager->add(node, folder))
            return false;
    }
    manager->scheduleSave(kSaveDelay);
    return true;
}

bool BookmarkAgent::addBookmark(const BookmarkEntry& item, const QString& folderPath)
{
    BookmarkItem* folder = resolveFolder(folderPath);
    return folder && addToFolder(item, folder);
}

bool BookmarkAgent::removeBookmark(const BookmarkEntry& item, const QString& folderPath)
{
    BookmarkItem* folder = resolveFolder(folderPath);
    if (!folder)
        return false;
    BookmarkItem* target = nullptr;
    // An entry that carries a node must still be in the tree and directly inside this folder. It
    // does not fall back to the title, which could remove a different bookmark of the same name.
    if (item.node()) {
        target = liveNode(item);
        if (!target || target->parent() != folder)
            return false;
    } else {
        target = folder->findBookmark(item.title());
        if (!target)
            return false;
    }
    BookmarkManager* manager = bookmarkManager();
    manager->remove(target);
    manager->scheduleSave(kSaveDelay);
    return true;
}

bool BookmarkAgent::modifyBookmark(const BookmarkEntry& item, const QString& newFolderPath, const QString& oldFolderPath)
{
    BookmarkManager* manager = bookmarkManager();
    BookmarkItem* oldFolder = resolveFolder(oldFolderPath);
    BookmarkItem* newFolder = resolveFolder(newFolderPath);
    BookmarkItem* target = nullptr;
    if (oldFolder)
        target = item.node() ? liveNode(item) : oldFolder->findBookmark(item.title());
    // A bookmark that sits elsewhere counts as not found. The call then goes on and simply adds
    // the item to the new folder.
    if (target && target->parent() != oldFolder)
        target = nullptr;

    // Taken out rather than deleted, so a failed add can put it back.
    std::unique_ptr<BookmarkItem> taken;
    int oldIndex = -1;
    // Detached before the add, which matters when both paths name the same folder: addToFolder()
    // could otherwise match the old node by title and update it, only for that node to be taken
    // out afterwards.
    if (target) {
        oldIndex = indexOfChild(oldFolder, target);
        taken = oldFolder->removeChild(target);
    }
    const bool added = newFolder && addToFolder(item, newFolder);
    if (!added && taken)
        oldFolder->insertChild(std::move(taken), oldIndex);
    // After a put-back, taken is empty and added is false, so an unchanged tree schedules no save.
    if (taken || added)
        manager->scheduleSave(kSaveDelay);
    return added;
}

bool BookmarkAgent::updateBookmark(const BookmarkEntry& item, const QString& title, const QString& url,
                                   const QString& folderPath)
{
    // Unlike removal, this needs a live node and has no lookup by title.
    BookmarkItem* node = liveNode(item);
    BookmarkItem* folder = resolveFolder(folderPath);
    if (!node || !folder)
        return false;
    BookmarkManager* manager = bookmarkManager();
    // Kept for the rollback, since the node is changed before the move is known to succeed.
    const QString oldTitle = node->title();
    const QString oldUrl = node->url();
    node->setTitle(title);
    node->setUrl(url);
    if (node->parent() != folder) {
        BookmarkItem* oldFolder = node->parent();
        // Read before the node is detached; afterwards it would no longer be found among its
        // siblings.
        const int oldIndex = indexOfChild(oldFolder, node);
        auto taken = oldFolder->removeChild(node);
        // add() receives the owning pointer by reference, and the rollback relies on a failed add
        // leaving the node in it.
        if (!manager->add(taken, folder)) {
            taken->setTitle(oldTitle);
            taken->setUrl(oldUrl);
            oldFolder->insertChild(std::move(taken), oldIndex);
            return false;
        }
    }
    manager->scheduleSave(kSaveDelay);
    return true;
}

bool BookmarkAgent::addBookmarkFolder(const QString& path)
{
    BookmarkManager* manager = bookmarkManager();
    BookmarkItem* folder = manager->root();
    if (!folder)
        return false;
    // Walks down the path and creates each folder that is missing, so "a/b/c" can add up to three.
    // Existing folders are reused, and a path without pieces succeeds with nothing added.
    for (const QString& piece : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        BookmarkItem* next = folder->findFolder(piece);
        if (!next) {
            auto node = std::make_unique<BookmarkItem>(BookmarkItem::Folder, folder, 0);
            node->setTitle(piece);
            // Taken before add(), which may move the node out of the owning pointer.
            next = node.get();
            if (!manager->add(node, folder))
                return false;
        }
        folder = next;
    }
    manager->scheduleSave(kSaveDelay);
    return true;
}

bool BookmarkAgent::removeBookmarkFolder(const QString& path)
{
    BookmarkManager* manager = bookmarkManager();
    BookmarkItem* folder = manager->root();
    if (!folder)
        return false;
    // Every piece counts here, empty ones included.
    for (const QString& piece : path.split(QLatin1Char('/'))) {
        folder = folder->findFolder(piece);
        if (!folder)
            return false;
    }
    // Splitting yields at least one piece, so the walk has left the root by now. The detached
    // folder is not kept, so it is destroyed with everything inside it.
    folder->parent()->removeChild(folder);
    manager->scheduleSave(kSaveDelay);
    return true;
}

bool BookmarkAgent::modifyBookmarkFolder(const QString& name, const QString& parentPath, const QString& newName,
                                         const QString& destinationPath)
{
    if (!isCanModifyBookmarkFolder(name, parentPath, newName, destinationPath))
        return false;
    BookmarkItem* folder = resolveFolder(parentPath.isNull() ? name : appendPathComponent(parentPath, name));
    BookmarkItem* root = bookmarkManager()->root();
    // A name made only of slashes resolves to the root, which has no parent to be moved from.
    if (!folder || folder == root)
        return false;
    BookmarkManager* manager = bookmarkManager();
    // The same path text means a rename in place. With an empty new name the title stays, and the
    // call still succeeds.
    if (destinationPath == parentPath) {
        if (!newName.isEmpty()) {
            if (folder->parent()->hasFolder(newName))
                return false;
            folder->setTitle(newName);
        }
    } else {
        BookmarkItem* destination = resolveFolder(destinationPath);
        if (!destination)
            return false;
        // An empty new name means a move under the current title.
        const QString title = newName.isEmpty() ? folder->title() : newName;
        // Checked before anything changes, so a name clash needs no rollback.
        if (destination->hasFolder(title))
            return false;
        BookmarkItem* oldParent = folder->parent();
        const int oldIndex = indexOfChild(oldParent, folder);
        const QString oldTitle = folder->title();
        folder->setTitle(title);
        auto taken = oldParent->removeChild(folder);
        // On failure the title goes back first, then the folder returns to its former position
        // with its contents.
        if (!manager->add(taken, destination)) {
            taken->setTitle(oldTitle);
            oldParent->insertChild(std::move(taken), oldIndex);
            return false;
        }
    }
    manager->scheduleSave(kSaveDelay);
    return true;
}

bool BookmarkAgent::isCanModifyBookmarkFolder(const QString& name, const QString& parentPath, const QString&,
                                              const QString& destinationPath)
{
    // Only null is refused; an empty path passes and stands for the root.
    if (name.isNull() || parentPath.isNull() || destinationPath.isNull())
        return false;
    const QString root = QStringLiteral("/");
    // Joining to "/" brings the paths to one form, so "A", "/A" and "/A/" compare as equal.
    const QString d = appendPathComponent(root, destinationPath);
    const QString p = appendPathComponent(root, parentPath);
    const QString f = appendPathComponent(p, name);
    if (p == d)
        return true;
    // Keeps a folder from moving into itself or its own subtree, which would cut it off from the
    // root. For "/A", the destination "/A/B" is refused, but "/AB" is allowed because the added
    // slash makes the prefix end at a whole name.
    return !(d == f || d.startsWith(f + QLatin1Char('/')));
}
