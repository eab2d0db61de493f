#pragma once
#include "browserdata/bookmarks/BookmarkItem.h"
#include "foundation/thread/Timer.h"

#include <QString>
#include <memory>

// The bookmark tree and its file. Every change schedules a save 0.5 s later,
// so a burst of changes is written once; the file is rewritten whole, and a
// failed save keeps the old file and leaves the tree to the next save.
// Main thread only.
class BookmarkModel {
public:
    static constexpr double kSaveDelay = 0.5;

    explicit BookmarkModel(const QString& path);
    ~BookmarkModel();
    BookmarkModel(const BookmarkModel&) = delete;
    BookmarkModel& operator=(const BookmarkModel&) = delete;

    const QString& path() const { return m_path; }
    // Null until a load succeeded.
    BookmarkItem* root() const { return m_root.get(); }

    // Reads the file into a new tree: every record, in ascending id order
    // under the parent it names (the root when the parent is missing, or
    // when the parent chain comes back to the record), folders before
    // bookmarks. A missing file gives an empty root; an unreadable one no
    // root and false.
    bool load();
    // Rewrites the file from the tree; true without a root.
    bool save();

    // Inserts node into folder at index and schedules a save. On failure
    // (no node, no folder, a folder inside node) the caller keeps node.
    bool addItem(std::unique_ptr<BookmarkItem>& node, BookmarkItem* folder, int index);
    // Deletes the node with its subtree; false for the root or a node
    // without parent.
    bool removeItem(BookmarkItem* node);
    // Deletes everything under the root.
    bool clearAll();

    // Restarts the save timer.
    void scheduleSave(double delay = kSaveDelay);
    // Writes a change not yet on disk (pending or failed) at once.
    bool flush();
    // True while a change is not yet on disk.
    bool hasUnsavedChanges() const { return m_unsaved; }

private:
    void saveTimerFired(Timer<BookmarkModel>*);

    std::unique_ptr<BookmarkItem> m_root;
    QString m_path;
    Timer<BookmarkModel> m_saveTimer;
    bool m_unsaved = false;
};
