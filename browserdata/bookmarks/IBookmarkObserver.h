#pragma once

class BookmarkItem;

// Told of the bookmark manager's changes.
class IBookmarkObserver {
public:
    virtual ~IBookmarkObserver() = default;
    virtual void bookmarkRemoved() = 0;
    virtual void bookmarkAdded(BookmarkItem* node, BookmarkItem* folder) = 0;
    // 2 after an addition, 0 after a removal, 4 after a clear.
    virtual void bookmarksChanged(int code) = 0;
};
