/*
 * Runs the bookmark popover as a user would: a bus message opens it, touches move through its
 * screens, and the agents' data and the recorded page loads show the result. The popover holds a
 * navigation controller, and the helpers look up its top screen anew on each call, so they follow
 * pushes, returns and closing. Closing takes the controller out of the bus registry, which is how
 * the cases tell that the panel has gone. List screens share one layout: a section for history or
 * day groups, one for folders and one for entries, or just groups and entries on the history
 * screens.
 */
#include "tests/browserdata/PanelTest.h"

#include "browserdata/panels/AddEditBookmarkController.h"
#include "browserdata/panels/AddEditFolderController.h"
#include "browserdata/panels/BookmarkHistory.h"
#include "browserdata/panels/BookmarkViewController.h"
#include "browserdata/panels/HistoryViewController.h"
#include "browserdata/panels/RecipeTableViewCell.h"
#include "platform/core/Clock.h"
#include "platform/ui/controls/ActionSheet.h"

using namespace paneltest;

namespace {

class BookmarkPanel : public PanelTest {
protected:
    // Null while the panel is closed. The lookup is repeated on each call, because closing and
    // showing again makes the registry entry go and come back.
    BookmarkHistory* panel() { return static_cast<BookmarkHistory*>(bus->getController(s("BookmarkHistory")).get()); }
    void show() { send("Any.showHidePanel", "BookmarkHistory", { { s("showOrHide"), true }, { s("para"), static_cast<ui::View*>(anchor.get()) } }); }
    ui::NavigationController* navigation()
    {
        // Both checks are needed: the controller may not be registered, or may be registered
        // without a popover.
        if (!panel() || !panel()->popover())
            return nullptr;
        return static_cast<ui::NavigationController*>(panel()->popover()->contentViewController());
    }
    template<typename T>
    T* top()
    {
        // Null also when another kind of screen is on top, so a case that asserts top<T>() checks
        // which screen was reached.
        return navigation() ? dynamic_cast<T*>(navigation()->topViewController()) : nullptr;
    }
    ui::TableView* topTable()
    {
        // The answer belongs to the screen on top at the time of the call. After a push or a
        // return it has to be asked for again, as the old pointer still means the screen
        // underneath.
        auto* table = navigation() ? dynamic_cast<ui::TableViewController*>(navigation()->topViewController()) : nullptr;
        return table ? table->tableView() : nullptr;
    }
    QString rowText(int section, int row)
    {
        ui::TableViewCell* cell = topTable()->cellForRowAtIndexPath(ui::IndexPath { section, row });
        // Bookmark and history entries use their own cell class with a separate name label, other
        // rows the plain text label. A missing cell gives a null string, but topTable() itself
        // must not be null here.
        if (auto* recipe = dynamic_cast<RecipeTableViewCell*>(cell))
            return recipe->nameLabel()->text();
        return cell ? cell->textLabel()->text() : QString();
    }
    QStringList pageLoads() { return loads; }
};

TEST_F(BookmarkPanel, ShowingAndHidingFromTheToolbarButton)
{
    show();
    ASSERT_TRUE(panel());
    ui::PopoverController* popover = panel()->popover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverContentSize(), ui::Size(320, 480));
    ASSERT_EQ(popover->passthroughViews().size(), 1u);
    EXPECT_EQ(popover->passthroughViews().front().get(), anchor.get());
    ASSERT_TRUE(top<BookmarkViewController>());
    EXPECT_EQ(top<BookmarkViewController>()->title(), s("Bookmark"));

    // The anchor still gets its touches; a touch elsewhere outside closes.
    tapView(anchor.get());
    // The tap is counted by the anchor's own handler, so it shows that the touch went through the
    // popover and did not just fail to close it.
    EXPECT_EQ(anchorTaps, 1);
    ASSERT_TRUE(panel());
    EXPECT_TRUE(panel()->popover()->isPopoverVisible());

    // YES while open closes; the controller leaves the registry.
    show();
    EXPECT_FALSE(bus->getController(s("BookmarkHistory")));
    show();
    ASSERT_TRUE(panel());
    // The point lies outside both the popover and the anchor. The driver works at a lower level
    // than tapView(), so settle() has to follow before the result is read.
    driver->tap(ui::Point(20, 20));
    settle();
    EXPECT_FALSE(bus->getController(s("BookmarkHistory"))) << "dismissed by a touch outside";
}

TEST_F(BookmarkPanel, FoldersBookmarksAndTheHistoryRowByTouches)
{
    ASSERT_TRUE(BookmarkAgent::standardBookmarkAgent()->addBookmarkFolder(s("News")));
    // A slash separates the levels of a folder path, and the parent News has to be added first.
    ASSERT_TRUE(BookmarkAgent::standardBookmarkAgent()->addBookmarkFolder(s("News/Daily")));
    addBookmark("Top", "http://top.test/");
    addBookmark("Paper", "http://paper.test/", "News");
    show();
    ui::TableView* table = topTable();
    ASSERT_TRUE(table);
    // The sections are fixed: 0 for history, 1 for folders, 2 for bookmarks. An empty one stays
    // with no rows, so the same indexes hold inside folders, where section 0 has 0 rows.
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), 1) << "history row at the root";
    EXPECT_EQ(rowText(0, 0), s("HistoryRecord"));
    EXPECT_TRUE(sameImage(table->cellForRowAtIndexPath(ui::IndexPath { 0, 0 })->imageView()->image(), "history_folder.png"));
    ASSERT_EQ(table->numberOfRowsInSection(1), 1);
    EXPECT_EQ(rowText(1, 0), s("News"));
    ASSERT_EQ(table->numberOfRowsInSection(2), 1);
    EXPECT_EQ(rowText(2, 0), s("Top"));

    // An icon-less bookmark shows the home picture and keeps it.
    auto* list = top<BookmarkViewController>();
    const auto& stored = list->bookItems().front()->icon();
    EXPECT_TRUE(sameImage(stored, "tabbar/top_tab_favicon_home.png"));
    EXPECT_EQ(static_cast<RecipeTableViewCell*>(table->cellForRowAtIndexPath(ui::IndexPath { 2, 0 }))->image(), stored);

    // A folder tap pushes its list: its title, no history row.
    tapRow(table, 1, 0);
    auto* news = top<BookmarkViewController>();
    ASSERT_TRUE(news);
    // The pushed screen has the same class as the one below it, so only a different pointer proves
    // that a new list was opened.
    EXPECT_NE(news, list);
    EXPECT_EQ(news->parentFolder(), s("News"));
    EXPECT_EQ(news->title(), s("News"));
    EXPECT_EQ(topTable()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(rowText(1, 0), s("Daily"));
    EXPECT_EQ(rowText(2, 0), s("Paper"));

    // In edit mode a folder tap opens its rename screen, not its contents.
    tapView(navigation()->navigationBar()->rightView());
    // The right button of the bar switches edit mode on and off. Its title changes to the one that
    // ends editing, and the same button is tapped again further down to leave the mode.
    EXPECT_TRUE(news->isEditing());
    EXPECT_EQ(ui::navigationItemOf(*news).rightBarButtonItem()->title(), s("Complete"));
    EXPECT_FALSE(navigation()->isToolbarHidden()) << "create buttons while editing";
    tapRow(topTable(), 1, 0);
    auto* rename = top<AddEditFolderController>();
    ASSERT_TRUE(rename);
    EXPECT_EQ(rename->type(), 1);
    EXPECT_EQ(rename->title(), s("EditFolder"));
    EXPECT_EQ(rename->nameTextField()->text(), s("Daily"));
    EXPECT_TRUE(navigation()->isToolbarHidden());
    // Back without a change saves nothing; the list reads its folder again.
    tapView(navigation()->navigationBar()->backView());
    // The same object must be back on top: the rename screen was pushed over the list and did not
    // replace it.
    EXPECT_EQ(top<BookmarkViewController>(), news);
    EXPECT_EQ(rowText(1, 0), s("Daily"));

    // Deleting the last bookmark of the folder leaves the screen, empty.
    ui::TableViewCell* paper = topTable()->cellForRowAtIndexPath(ui::IndexPath { 2, 0 });
    ASSERT_TRUE(paper);
    // Deleting takes two touches: the first on the edit control brings up the confirmation, the
    // second on the delete button removes the row. Both rectangles are in the cell's own
    // coordinates and are converted before the driver gets them.
    driver->tap(paper->convertPointToView(ui::rectCenter(paper->editControlRect()), nullptr));
    settle();
    // The cell is fetched again after the screen has settled, so the check is made on the cell now
    // shown for that row.
    paper = topTable()->cellForRowAtIndexPath(ui::IndexPath { 2, 0 });
    ASSERT_TRUE(paper && paper->showingDeleteConfirmation());
    driver->tap(paper->convertPointToView(ui::rectCenter(paper->deleteButtonRect()), nullptr));
    settle();
    EXPECT_EQ(top<BookmarkViewController>(), news);
    EXPECT_EQ(topTable()->numberOfRowsInSection(2), 0);
    // The agent may answer with no list or with an empty one for a folder without bookmarks;
    // value_or() accepts both.
    EXPECT_TRUE(BookmarkAgent::standardBookmarkAgent()->itemsInFolder(s("News")).value_or(BookmarkItemList()).empty());

    // A bookmark tap opens it in the current page and closes the panel.
    tapView(navigation()->navigationBar()->rightView());
    tapView(navigation()->navigationBar()->backView());
    ASSERT_EQ(top<BookmarkViewController>(), list);
    // Earlier loads are dropped so that the comparison below proves exactly one load, caused by
    // this tap.
    loads.clear();
    tapRow(topTable(), 2, 0);
    EXPECT_EQ(pageLoads(), QStringList { s("1 http://top.test/") });
    EXPECT_FALSE(bus->getController(s("BookmarkHistory")));
}

TEST_F(BookmarkPanel, HistoryByDayClassClearingAndOpening)
{
    auto agent = HistoryAgent::standardHistoryAgent();
    agent->addHistory(*HistoryEntry::historyWithURL(s("http://old.test/"), s("Old"), nullptr));
    // One day in seconds. Old becomes yesterday's visit, while New, added afterwards, belongs to
    // today.
    platform::Clock::advance(86400);
    agent->addHistory(*HistoryEntry::historyWithURL(s("http://new.test/"), s("New"), nullptr));
    show();
    tapRow(topTable(), 0, 0);
    auto* today = top<HistoryViewController>();
    ASSERT_TRUE(today);
    EXPECT_EQ(today->title(), s("HistoryRecord"));
    // Section 0 holds the two day groups and section 1 today's visits, so Old is missing here and
    // is found behind the Yesterday row.
    EXPECT_EQ(topTable()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(rowText(0, 0), s("ThreeDaysAgo"));
    EXPECT_EQ(rowText(0, 1), s("Yesterday"));
    ASSERT_EQ(topTable()->numberOfRowsInSection(1), 1);
    auto* cell = static_cast<RecipeTableViewCell*>(topTable()->cellForRowAtIndexPath(ui::IndexPath { 1, 0 }));
    EXPECT_EQ(cell->nameLabel()->text(), s("New"));
    EXPECT_EQ(cell->prepTimeLabel()->text(), s("Today"));
    EXPECT_TRUE(sameImage(cell->image(), "tabbar/top_tab_favicon_home.png"));

    // Yesterday's screen: no groups, no "Clear"; an entry closes the whole panel.
    tapRow(topTable(), 0, 1);
    auto* yesterday = top<HistoryViewController>();
    ASSERT_TRUE(yesterday);
    EXPECT_EQ(yesterday->subType(), 1);
    EXPECT_EQ(yesterday->title(), s("Yesterday"));
    // Only the first history screen offers clearing. A day's own screen has neither the button nor
    // group rows.
    EXPECT_FALSE(ui::navigationItemOf(*yesterday).rightBarButtonItem());
    EXPECT_EQ(topTable()->numberOfRowsInSection(0), 0);
    ASSERT_EQ(topTable()->numberOfRowsInSection(1), 1);
    EXPECT_EQ(rowText(1, 0), s("Old"));
    tapRow(topTable(), 1, 0);
    EXPECT_EQ(pageLoads(), QStringList { s("1 http://old.test/") });
    EXPECT_FALSE(bus->getController(s("BookmarkHistory")));

    // "Clear" empties the lists and keeps both group rows.
    show();
    tapRow(topTable(), 0, 0);
    tapView(navigation()->navigationBar()->rightView());
    // The sheet belongs to the history screen, so it is asked for there after the bar button has
    // been tapped.
    ui::ActionSheet* sheet = top<HistoryViewController>()->clearSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(sheet->title(), QString());
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), QString::fromUtf8("清空历史记录"));
    EXPECT_EQ(sheet->buttonTitleAtIndex(sheet->cancelButtonIndex()), s("Cancel"));
    tapView(sheet->buttonAtIndex(0));
    EXPECT_EQ(topTable()->numberOfRowsInSection(0), 2);
    EXPECT_EQ(topTable()->numberOfRowsInSection(1), 0);
    // Without entries the agent answers with no list at all, not an empty one. The Yesterday row
    // must still open, onto an empty screen.
    EXPECT_FALSE(agent->generalItems().has_value());
    tapRow(topTable(), 0, 1);
    EXPECT_EQ(topTable()->numberOfRowsInSection(1), 0);
}

TEST_F(BookmarkPanel, AddingTheCurrentPage)
{
    pages().openUrl(s("http://current.test/page"));
    drain();
    // The title is set by hand after drain() has let the opening run. The add screen takes its
    // suggested title and address from the current page.
    pages().currentPage()->webProperty()->setTitle(s("Current"));
    // No panel is open beforehand: this message alone has to bring up the popover with the add
    // screen on top.
    send("Bookmark.add", "BookmarkHistory", { { s("view"), static_cast<ui::View*>(anchor.get()) } });
    auto* screen = top<AddEditBookmarkController>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->editType(), 0);
    EXPECT_EQ(screen->title(), s("AddBookmark"));
    EXPECT_EQ(panel()->popover()->popoverContentSize(), ui::Size(320, 480));
    ASSERT_TRUE(screen->bookmarkItem());
    // A new item needs a tag other than 0 before it is stored.
    EXPECT_NE(screen->bookmarkItem()->tag(), 0u) << "a fresh tag";
    EXPECT_EQ(screen->urlTextField()->text(), s("http://current.test/page"));
    EXPECT_FALSE(screen->urlTextField()->isEnabled()) << "the page's address is read-only";
    EXPECT_TRUE(screen->titleTextField()->isFirstResponder());
    EXPECT_TRUE(screen->saveButton()->isEnabled());

    // An empty title keeps Save off until one is typed.
    retype(screen->titleTextField(), QString());
    EXPECT_FALSE(screen->saveButton()->isEnabled());
    retype(screen->titleTextField(), s("Mine"));
    EXPECT_TRUE(screen->saveButton()->isEnabled());
    tapView(navigation()->navigationBar()->rightView());
    EXPECT_FALSE(bus->getController(s("BookmarkHistory"))) << "Save closes the popover";
    auto root = BookmarkAgent::standardBookmarkAgent()->rootItems();
    // One entry, stored at the root under the typed title and not the page's own.
    ASSERT_EQ(root.size(), 1u);
    EXPECT_EQ(root.front()->title(), s("Mine"));
    EXPECT_EQ(root.front()->url(), s("http://current.test/page"));

    // Without an anchor nothing opens.
    send("Bookmark.add", "BookmarkHistory");
    // Passes whether no controller was registered or one was registered without a popover; what
    // matters is that nothing is shown.
    EXPECT_FALSE(panel() && panel()->popover());
}

} // namespace
