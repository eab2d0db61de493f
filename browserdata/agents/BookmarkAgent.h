#pragma once
#include "browserdata/agents/BookmarkEntry.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class BookmarkItem;
class BookmarkManager;

using BookmarkItemList = std::vector<platform::RefPtr<BookmarkEntry>>;

// Folder paths and titles turned into changes of the bookmark tree. A
// folder path joins the titles of the folders leading to it with "/"; null,
// "" and "/" name the root. Items made here carry their node, and a change
// given such an item works on that node; items without one are matched by
// title. Every change is saved 0.5 s later. Main thread only.
class BookmarkAgent : public platform::RefCounted {
public:
    static platform::RefPtr<BookmarkAgent> standardBookmarkAgent();
    // The manager the agents work on (null: BookmarkManager::instance()).
    static void setBookmarkManager(BookmarkManager* manager);
    static BookmarkManager* bookmarkManager();
    ~BookmarkAgent() override;

    void loadBookmark() { }
    bool flush();
    bool clear();

    BookmarkItemList rootItems() const;
    std::optional<BookmarkItemList> itemsInFolder(const QString& path) const;
    std::optional<QStringList> getFolders(const QString& path) const;

    bool addBookmark(const BookmarkEntry& item);
    bool addBookmark(const BookmarkEntry& item, const QString& folderPath);
    bool removeBookmark(const BookmarkEntry& item, const QString& folderPath);
    // Moves the bookmark; when it cannot be added to the new folder it is
    // put back where it was and the answer is false.
    bool modifyBookmark(const BookmarkEntry& item, const QString& newFolderPath, const QString& oldFolderPath);
    // Edits the item's own bookmark in place: title, url and folder. False
    // for an item without a live node or a folder path that does not resolve.
    bool updateBookmark(const BookmarkEntry& item, const QString& title, const QString& url, const QString& folderPath);

    bool addBookmarkFolder(const QString& path);
    bool removeBookmarkFolder(const QString& path);
    bool modifyBookmarkFolder(const QString& name, const QString& parentPath, const QString& newName,
                              const QString& destinationPath);
    // False when the folder would move into itself or below itself.
    static bool isCanModifyBookmarkFolder(const QString& name, const QString& parentPath, const QString& newName,
                                          const QString& destinationPath);

    // The folder a path names; null when a piece is missing.
    BookmarkItem* resolveFolder(const QString& path) const;
    // "/" with each component appended, separators collapsed.
    static QString appendPathComponent(const QString& base, const QString& component);

private:
    BookmarkAgent() = default;
    // The item's node when it is still in the tree and a bookmark.
    BookmarkItem* liveNode(const BookmarkEntry& item) const;
    BookmarkItemList itemsOf(BookmarkItem* folder) const;
    bool addToFolder(const BookmarkEntry& item, BookmarkItem* folder);
};
