#pragma once
#include "browserdata/bookmarks/BookmarkItem.h"
#include "browserdata/bookmarks/BookmarkModel.h"

#include <QString>
#include <memory>
#include <vector>

class IBookmarkObserver;

// The user's bookmarks: the model over the user's bookmark file, which is
// first copied from the installation's default file when it does not exist.
// A change not yet saved is written at the application's termination notice
// and by flush(). Main thread only.
class BookmarkManager {
public:
    // The process-wide manager over the user's file ("Configuration/" and
    // the res.ini Files entry "bookmark") and "defbookmarks.ini" of the Dirs
    // entry "setting"; created on first use, never destroyed.
    static BookmarkManager& instance();
    static QString userBookmarkPath();
    static QString defaultBookmarkPath();

    // Copies defaultPath to userPath when only the default exists, then
    // loads userPath. The default file is never written.
    BookmarkManager(const QString& userPath, const QString& defaultPath);
    ~BookmarkManager();
    BookmarkManager(const BookmarkManager&) = delete;
    BookmarkManager& operator=(const BookmarkManager&) = delete;

    BookmarkItem* root() const { return m_model.root(); }
    BookmarkModel& model() { return m_model; }

    // A bookmark goes below the folder's leading folders, a folder to the
    // top. False, the caller keeping node, without node or folder, for
    // another type, or for a bookmark whose address holds a line break.
    bool add(std::unique_ptr<BookmarkItem>& node, BookmarkItem* folder);
    // Deletes the node with its subtree; the root is refused.
    void remove(BookmarkItem* node);
    // Deletes everything under the root.
    void clear();
    // The last bookmark child of folder with exactly this title; null for
    // an empty title.
    BookmarkItem* findBookmarkFromEnd(BookmarkItem* folder, const QString& title) const;

    bool scheduleSave(double delay);
    bool saveNow();
    // Writes a change not yet on disk; true when there is none.
    bool flush();

    void addObserver(IBookmarkObserver* observer);
    void removeObserver(IBookmarkObserver* observer);

private:
    BookmarkModel m_model;
    std::vector<IBookmarkObserver*> m_observers;
    int m_terminateObserver = 0;
};
