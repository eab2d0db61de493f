/*
 * Declares the table screen for one bookmark folder, where section 0 is the history row, 1 the
 * sub-folders and 2 the bookmarks. The table methods all rely on that numbering. The folder path
 * is given before the view loads, and deeper folders are shown by further instances of the same
 * class on the navigation stack.
 */
#pragma once
#include "browserdata/agents/BookmarkAgent.h"
#include "browserdata/panels/AddEditBookmarkController.h"
#include "platform/ui/controls/NavigationController.h"
#include "platform/ui/controls/TableViewController.h"

class BookmarkViewControllerDelegate;

// One folder of the bookmark tree: the history entry (root only), the
// sub-folders, then the bookmarks. Editing renames, moves and deletes.
class BookmarkViewController : public ui::TableViewController, public AddEditBookmarkControllerDelegate,
                               public ui::NavigationControllerDelegate {
public:
    BookmarkViewController();
    ~BookmarkViewController() override;

    const QString& parentFolder() const { return m_parentFolder; }
    // Stores the path without loading anything; call it before the view loads, or call loadList()
    // afterwards to refresh the rows. The title is set in viewDidLoad() alone.
    void setParentFolder(const QString& path) { m_parentFolder = path; }
    void setDelegate(BookmarkViewControllerDelegate* delegate) { m_delegate = delegate; }

    void loadList();
    void setToolbar();
    void editClick();
    void addNewBookmark();
    void addNewFolder();
    void itemDidSaved(BookmarkEntry& item, AddEditBookmarkController& screen) override;

    const BookmarkItemList& bookItems() const { return m_bookItems; }
    const QStringList& bookFolders() const { return m_bookFolders; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didShowViewController(ui::NavigationController&, ui::ViewController& shown, bool animated) override;

    int numberOfSectionsInTableView(ui::TableView&) override { return 3; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    bool commitsEditing() const override { return true; }
    void commitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle style, ui::IndexPath path) override;
    ui::TableViewCellEditingStyle editingStyleForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;

private:
    // The root may be given as an empty string or as "/", and both must be treated alike.
    bool isRoot() const { return m_parentFolder.isEmpty() || m_parentFolder == QLatin1String("/"); }
    QString childPath(const QString& name) const;
    void push(platform::RefPtr<ui::ViewController> screen);

    platform::RefPtr<BookmarkAgent> m_bookmarkAgent;
    // Row numbers of section 2 index this list directly, and those of section 1 index
    // m_bookFolders, so a change here has to be matched in the table.
    BookmarkItemList m_bookItems;
    QStringList m_bookFolders;
    std::vector<platform::RefPtr<ui::BarButtonItem>> m_toolbarItems;
    QString m_parentFolder;
    // Not owned, and null in lists pushed for sub-folders.
    BookmarkViewControllerDelegate* m_delegate = nullptr;
    // The navigation whose delegate this list became, or null if another object already had that
    // role. Not owned; the destructor uses it to undo the link.
    ui::NavigationController* m_delegateOf = nullptr;
};
