/*
 * Wraps one BookmarkModel and tells the registered observers what changed. Construction puts the
 * default file in place if needed, loads the model, then subscribes to the termination notice,
 * whose handler calls flush(). add() and remove() leave the tree change and its delayed save to
 * the model and notify only after it has accepted the change. Observers are plain pointers, not
 * owned, so each must unregister before it dies.
 */
#include "browserdata/bookmarks/BookmarkManager.h"

#include "browserdata/StoredText.h"
#include "browserdata/bookmarks/IBookmarkObserver.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/VqFile.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/files/WholeFileWriter.h"
#include "foundation/resources/ResourceConfig.h"
#include "platform/ui/Application.h"
#include "platform/ui/NotificationCenter.h"

#include <QFile>
#include <algorithm>

namespace {

// A copy written whole, so an interrupted copy never leaves half a file.
void copyDefaultFile(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return;
    writeWholeFile(to, source.readAll());
}

} // namespace

BookmarkManager& BookmarkManager::instance()
{
    // The folder has to exist before the constructor runs, since that may copy the default file
    // into it. Nothing deletes the object, so it stays subscribed up to the termination notice.
    static BookmarkManager* manager = [] {
        createDirectory(configurationDirectory());
        return new BookmarkManager(userBookmarkPath(), defaultBookmarkPath());
    }();
    return *manager;
}

QString BookmarkManager::userBookmarkPath()
{
    const QString name = ResourceConfig::instance().imagePath(QStringLiteral("bookmark"));
    return name.isEmpty() ? QString() : configurationDirectory() + name;
}

QString BookmarkManager::defaultBookmarkPath()
{
    const QString folder = ResourceConfig::instance().directory(QStringLiteral("setting"));
    return folder.isEmpty() ? QString() : folder + QStringLiteral("defbookmarks.ini");
}

BookmarkManager::BookmarkManager(const QString& userPath, const QString& defaultPath)
    : m_model(userPath)
{
    // The copy must come before load(), so that a first start already shows the default bookmarks.
    if (!userPath.isEmpty() && !fileExists(userPath) && !defaultPath.isEmpty() && fileExists(defaultPath))
        copyDefaultFile(defaultPath, userPath);
    m_model.load();
    m_terminateObserver = ui::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(ui::ApplicationWillTerminateNotification),
        [this](const ui::Notification&) { flush(); }, this);
}

BookmarkManager::~BookmarkManager()
{
    ui::NotificationCenter::defaultCenter().removeObserver(m_terminateObserver);
}

bool BookmarkManager::add(std::unique_ptr<BookmarkItem>& node, BookmarkItem* folder)
{
    if (!node || !folder)
        return false;
    int index;
    if (node->type() == BookmarkItem::Bookmark) {
        // A line break in the address refuses the bookmark; one in the title is only taken out
        // further down.
        if (hasLineBreak(node->url()))
            return false;
        // With the last folder at child 1, the bookmark goes in at 2, ahead of the bookmarks
        // already there.
        index = folder->lastFolderIndex() + 1;
    } else if (node->type() == BookmarkItem::Folder) {
        index = 0;
    } else {
        return false;
    }
    node->setTitle(withoutLineBreaks(node->title()));
    // addItem() moves the node out of the caller's pointer, so its address is taken first for the
    // observers.
    BookmarkItem* added = node.get();
    if (!m_model.addItem(node, folder, index))
        return false;
    for (IBookmarkObserver* observer : m_observers)
        observer->bookmarkAdded(added, folder);
    // A second pass, so every observer knows the new node before the first one gets the change
    // code. Callbacks must not register or unregister observers, which would alter the vector
    // being walked.
    for (IBookmarkObserver* observer : m_observers)
        observer->bookmarksChanged(2);
    return true;
}

void BookmarkManager::remove(BookmarkItem* node)
{
    // On success the node is already destroyed, so nothing below may use the pointer.
    if (!m_model.removeItem(node))
        return;
    for (IBookmarkObserver* observer : m_observers)
        observer->bookmarkRemoved();
    for (IBookmarkObserver* observer : m_observers)
        observer->bookmarksChanged(0);
}

void BookmarkManager::clear()
{
    m_model.clearAll();
    for (IBookmarkObserver* observer : m_observers)
        observer->bookmarksChanged(4);
}

BookmarkItem* BookmarkManager::findBookmarkFromEnd(BookmarkItem* folder, const QString& title) const
{
    if (!folder || title.isEmpty())
        return nullptr;
    // Walks backwards, so the last of several equal titles wins; subfolders are not entered.
    for (int i = folder->childCount() - 1; i >= 0; --i) {
        BookmarkItem* child = folder->childAt(i);
        if (child->type() == BookmarkItem::Bookmark && child->title() == title)
            return child;
    }
    return nullptr;
}

bool BookmarkManager::scheduleSave(double delay)
{
    m_model.scheduleSave(delay);
    return true;
}

bool BookmarkManager::saveNow()
{
    return m_model.save();
}

bool BookmarkManager::flush()
{
    return m_model.flush();
}

void BookmarkManager::addObserver(IBookmarkObserver* observer)
{
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void BookmarkManager::removeObserver(IBookmarkObserver* observer)
{
    m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
}
