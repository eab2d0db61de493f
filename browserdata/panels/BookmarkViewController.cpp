/*
 * Shows one bookmark folder as a table and lets the user open, add, edit and delete what is in it.
 * loadList() copies the folder's sub-folders and bookmarks from the agent, and the table methods
 * index straight into those two copies. A tap outside editing opens the row, while in editing it
 * pushes a screen to change it. The first list in a navigation stack becomes the navigation's
 * delegate and reloads whichever list comes back on top, so the editing screens need not report
 * what they changed.
 */
#include "browserdata/panels/BookmarkViewController.h"

#include "browserdata/panels/AddEditFolderController.h"
#include "browserdata/panels/BookmarkHistory.h"
#include "browserdata/panels/HistoryViewController.h"
#include "browserdata/panels/PanelLook.h"
#include "browserdata/panels/RecipeTableViewCell.h"
#include "foundation/bus/GlobalController.h"
#include "platform/ui/controls/NavigationItem.h"

BookmarkViewController::BookmarkViewController()
    : ui::TableViewController(ui::TableViewStyle::Plain)
{
    setContentSizeForViewInPopover(panels::kPopoverSize);
}

BookmarkViewController::~BookmarkViewController()
{
    LanguageImpl::removeObserver(this);
    // Only the list that claimed the navigation has this set. The check on the current delegate
    // keeps a later one from being cleared by mistake.
    if (m_delegateOf) {
        if (m_delegateOf->delegate() == this)
            m_delegateOf->setDelegate(nullptr);
        // The toolbar belongs to the shared navigation, so leaving in the middle of editing would
        // otherwise keep it on show.
        if (isEditing())
            m_delegateOf->setToolbarHidden(true);
    }
}

void BookmarkViewController::viewDidLoad()
{
    // The texts are read afresh whenever a row is built.
    LanguageImpl::addObserver(this, [] { });
    // The title is the last part of the path. "Work/News" has its slash at 4 and gives "News";
    // "Work" has none, so lastIndexOf() returns -1 and mid(0) gives the whole name.
    const int slash = m_parentFolder.lastIndexOf(QLatin1Char('/'));
    setTitle(isRoot() ? panels::text("Bookmark") : m_parentFolder.mid(slash + 1));
    // didSelectRowAtIndexPath() opens the editing screens from taps made in editing mode, which
    // need this to arrive.
    tableView()->setAllowsSelectionDuringEditing(true);
    // The first list finds the navigation without a delegate and takes the role. Lists pushed
    // later find it taken and leave m_delegateOf null.
    if (ui::NavigationController* navigation = navigationController(); navigation && !navigation->delegate()) {
        navigation->setDelegate(this);
        m_delegateOf = navigation;
    }
    ui::navigationItemOf(*this).setRightBarButtonItem(platform::makeRef<ui::BarButtonItem>(
        panels::text("Edit"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { editClick(); }));
    m_bookmarkAgent = BookmarkAgent::standardBookmarkAgent();
    loadList();
}

void BookmarkViewController::viewWillAppear(bool animated)
{
    ui::TableViewController::viewWillAppear(animated);
    setToolbar();
}

void BookmarkViewController::didShowViewController(ui::NavigationController&, ui::ViewController& shown, bool)
{
    // Back from an editing screen: every list screen reads its folder again.
    if (auto* list = dynamic_cast<BookmarkViewController*>(&shown); list && list->isViewLoaded()) {
        // The list shown may be another one than this. push() hid the toolbar, so a list still in
        // editing mode gets it back here, according to its own state.
        list->setToolbar();
        list->loadList();
    }
}

void BookmarkViewController::loadList()
{
    if (!m_bookmarkAgent)
        m_bookmarkAgent = BookmarkAgent::standardBookmarkAgent();
    // When the agent has no result for the folder, both lists become empty. They must be filled
    // before the reload, which takes its row counts from them.
    m_bookItems = m_bookmarkAgent->itemsInFolder(m_parentFolder).value_or(BookmarkItemList());
    m_bookFolders = m_bookmarkAgent->getFolders(m_parentFolder).value_or(QStringList());
    tableView()->reloadData();
}

void BookmarkViewController::setToolbar()
{
    ui::NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    if (!isEditing()) {
        navigation->setToolbarHidden(true);
        return;
    }
    // The buttons are built at the first editing and reused afterwards.
    if (m_toolbarItems.empty()) {
        m_toolbarItems = {
            platform::makeRef<ui::BarButtonItem>(panels::text("CreateFolder"), ui::BarButtonItemStyle::Bordered,
                                                 [this](ui::BarButtonItem&) { addNewFolder(); }),
            platform::makeRef<ui::BarButtonItem>(ui::BarButtonSystemItem::FlexibleSpace),
            platform::makeRef<ui::BarButtonItem>(panels::text("CreateBookmark"), ui::BarButtonItemStyle::Bordered,
                                                 [this](ui::BarButtonItem&) { addNewBookmark(); }),
        };
    }
    ui::navigationItemOf(*this).setToolbarItems(m_toolbarItems);
    navigation->setToolbarHidden(false);
}

void BookmarkViewController::editClick()
{
    // The mode has to change first: the button's text and style and setToolbar() all read
    // isEditing() afterwards.
    setEditing(!isEditing(), ui::Animated::Yes);
    auto* button = ui::navigationItemOf(*this).rightBarButtonItem();
    if (button) {
        button->setTitle(panels::text(isEditing() ? "Complete" : "Edit"));
        button->setStyle(isEditing() ? ui::BarButtonItemStyle::Done : ui::BarButtonItemStyle::Bordered);
    }
    setToolbar();
}

// Joins a sub-folder's name to this folder's path. Children of the root carry no leading slash:
// "Work" in the root stays "Work", and "News" inside it becomes "Work/News". Joining with the root
// in the same way would give "/Work" or "//Work".
QString BookmarkViewController::childPath(const QString& name) const
{
    return isRoot() ? name : m_parentFolder + QLatin1Char('/') + name;
}

void BookmarkViewController::push(platform::RefPtr<ui::ViewController> screen)
{
    ui::NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    // The toolbar is shared by every screen of the navigation, so it is hidden here and each list
    // restores its own through setToolbar() when it appears.
    navigation->setToolbarHidden(true);
    navigation->pushViewController(std::move(screen), true);
}

void BookmarkViewController::addNewBookmark()
{
    auto screen = platform::makeRef<AddEditBookmarkController>(1);
    screen->setStrLocation(m_parentFolder);
    screen->setDelegate(this);
    push(screen);
}

// Type 0 creates a folder here; the tap in editing mode uses type 1 with the present name to
// change one. No delegate is set, since the list is read again when it is next shown.
void BookmarkViewController::addNewFolder()
{
    auto screen = platform::makeRef<AddEditFolderController>();
    screen->setType(0);
    screen->setStrFolderLocation(m_parentFolder);
    push(screen);
}

// The delegate is cleared before the pop so that the closing screen keeps no pointer to this list.
// The new content arrives with the reload in didShowViewController().
void BookmarkViewController::itemDidSaved(BookmarkEntry&, AddEditBookmarkController& screen)
{
    screen.setDelegate(nullptr);
    if (navigationController())
        navigationController()->popViewControllerAnimated(true);
}

int BookmarkViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    switch (section) {
    // The history row exists in the root only; in sub-folders the section stays but is empty, so
    // the other section numbers hold at every depth.
    case 0: return isRoot() ? 1 : 0;
    case 1: return int(m_bookFolders.size());
    case 2: return int(m_bookItems.size());
    }
    return 0;
}

platform::RefPtr<ui::TableViewCell> BookmarkViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    if (path.section == 2) {
        // The cast gives null both when no cell is waiting and when it is of another class, and a
        // new cell is made in either case.
        platform::RefPtr<RecipeTableViewCell> cell(dynamic_cast<RecipeTableViewCell*>(table.dequeueReusableCellWithIdentifier(QStringLiteral("Recipe")).get()));
        if (!cell)
            cell = platform::makeRef<RecipeTableViewCell>();
        BookmarkEntry& item = *m_bookItems[size_t(path.row)];
        // The default picture is stored in the entry itself, not just in the cell, so the entry
        // has an icon from then on.
        if (!item.icon())
            item.setIcon(panels::image(panels::kDefaultIcon));
        cell->nameLabel()->setText(item.title());
        cell->overviewLabel()->setText(item.url());
        cell->setImage(item.icon());
        cell->setTag(path.row);
        return cell;
    }
    auto cell = table.dequeueReusableCellWithIdentifier(QStringLiteral("Plain"));
    if (!cell)
        cell = platform::makeRef<ui::TableViewCell>(ui::TableViewCellStyle::Default, QStringLiteral("Plain"));
    cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    if (path.section == 0) {
        cell->textLabel()->setText(panels::text("HistoryRecord"));
        cell->imageView()->setImage(panels::image("history_folder.png"));
        cell->setTag(0);
    } else {
        cell->textLabel()->setText(m_bookFolders[path.row]);
        cell->imageView()->setImage(panels::image("bookmark_folder.png"));
        cell->setTag(2);
    }
    return cell;
}

ui::TableViewCellEditingStyle BookmarkViewController::editingStyleForRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    // The history row is not a stored item, so it offers no deletion.
    return path.section == 0 ? ui::TableViewCellEditingStyle::None : ui::TableViewCellEditingStyle::Delete;
}

void BookmarkViewController::commitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle style, ui::IndexPath path)
{
    if (style != ui::TableViewCellEditingStyle::Delete || !m_bookmarkAgent)
        return;
    // The agent deletes first, and a refusal leaves the row in place. Only then does the local
    // copy shrink, and the table is told last, when numberOfRowsInSection() already gives the new
    // count.
    if (path.section == 2 && path.row < int(m_bookItems.size())) {
        if (!m_bookmarkAgent->removeBookmark(*m_bookItems[size_t(path.row)], m_parentFolder))
            return;
        m_bookItems.erase(m_bookItems.begin() + path.row);
    } else if (path.section == 1 && path.row < m_bookFolders.size()) {
        // The agent needs the full path, while the list holds bare names: "News" shown in "Work"
        // is removed as "Work/News".
        if (!m_bookmarkAgent->removeBookmarkFolder(childPath(m_bookFolders[path.row])))
            return;
        m_bookFolders.removeAt(path.row);
    } else {
        return;
    }
    table.deleteRowsAtIndexPaths({ path }, ui::TableViewRowAnimation::Top);
}

void BookmarkViewController::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    if (!isEditing()) {
        if (path.section == 0) {
            if (m_delegate)
                push(m_delegate->getHistoryViewController(0));
        } else if (path.section == 1) {
            auto folder = platform::makeRef<BookmarkViewController>();
            // The path must be set before the push, because viewDidLoad() takes the title and the
            // rows from it.
            folder->setParentFolder(childPath(m_bookFolders[path.row]));
            push(folder);
        } else if (path.section == 2) {
            openItemAndClosePanel(m_bookItems[size_t(path.row)]->url());
        }
        return;
    }
    // While editing, a tap changes the item instead of opening it, and the history row does
    // nothing.
    if (path.section == 1) {
        auto screen = platform::makeRef<AddEditFolderController>();
        screen->setType(1);
        screen->setStrFolderLocation(m_parentFolder);
        screen->setStrFolderName(m_bookFolders[path.row]);
        push(screen);
    } else if (path.section == 2) {
        auto screen = platform::makeRef<AddEditBookmarkController>(2);
        screen->setStrLocation(m_parentFolder);
        screen->setBookmarkItem(m_bookItems[size_t(path.row)]);
        screen->setDelegate(this);
        push(screen);
    }
}
