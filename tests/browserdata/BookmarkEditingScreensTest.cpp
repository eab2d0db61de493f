/*
 * Opens the bookmark panel in a running browser and works its editing screens by touch and typing,
 * as a user would. The fixture stores a few folders and a bookmark, opens the panel by message and
 * switches the list to edit mode; from there a toolbar item or a row tap leads to the add, edit
 * and folder screens, and from these to the folder picker. The tests identify the current screen
 * by the type of the top controller and check the outcome both on screen and through the shared
 * agent. Steps build on each other, so their order matters.
 */
#include "tests/browserdata/PanelTest.h"

#include "browserdata/panels/AddEditBookmarkController.h"
#include "browserdata/panels/AddEditFolderController.h"
#include "browserdata/panels/BookmarkHistory.h"
#include "browserdata/panels/BookmarkViewController.h"
#include "browserdata/panels/PickFolderController.h"

using namespace paneltest;

namespace {

// The editing screens inside the open panel, reached by touches.
class EditingScreens : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        auto agent = BookmarkAgent::standardBookmarkAgent();
        ASSERT_TRUE(agent->addBookmarkFolder(s("News")));
        // Gives News a sub-folder, which the picker must refuse along with News itself.
        ASSERT_TRUE(agent->addBookmarkFolder(s("News/Daily")));
        ASSERT_TRUE(agent->addBookmarkFolder(s("Sport")));
        addBookmark("Stored", "http://stored.test/");
        // Sent after the bookmarks are stored, so the list has them when it opens.
        send("Any.showHidePanel", "BookmarkHistory", { { s("showOrHide"), true }, { s("para"), static_cast<ui::View*>(anchor.get()) } });
        ASSERT_TRUE(navigation());
        tapView(navigation()->navigationBar()->rightView()); // edit mode
    }
    // Null while no popover is open. SetUp asserts on that once; top() and topTable() then use the
    // result without a check.
    ui::NavigationController* navigation()
    {
        auto* panel = static_cast<BookmarkHistory*>(bus->getController(s("BookmarkHistory")).get());
        return panel && panel->popover() ? static_cast<ui::NavigationController*>(panel->popover()->contentViewController()) : nullptr;
    }
    // Null when the screen on top is of another type, so it also serves as the test for which
    // screen is showing.
    template<typename T>
    T* top() { return dynamic_cast<T*>(navigation()->topViewController()); }
    ui::TableView* topTable() { return dynamic_cast<ui::TableViewController*>(navigation()->topViewController())->tableView(); }
    void tapToolbarItem(int index)
    {
        ui::Toolbar* toolbar = navigation()->toolbar();
        // A fatal assertion leaves just this helper; the calling test runs on.
        ASSERT_GT(int(toolbar->items().size()), index);
        tapView(toolbar->viewForItem(toolbar->items()[size_t(index)].get()));
    }
    // The row of a folder (section 1) or bookmark (section 2) of the list on top.
    int listRow(int section, const char* text)
    {
        auto* list = top<BookmarkViewController>();
        if (!list)
            return -1;
        // indexOf answers -1 for an unknown name, the same as the bookmark search below.
        if (section == 1)
            return int(list->bookFolders().indexOf(s(text)));
        for (size_t i = 0; i < list->bookItems().size(); ++i) {
            if (list->bookItems()[i]->title() == s(text))
                return int(i);
        }
        return -1;
    }
    int pickerRow(const char* path)
    {
        auto* picker = top<PickFolderController>();
        // The picker is tested in the loop condition, so with another screen on top the answer is
        // -1 too.
        for (size_t i = 0; picker && i < picker->rows().size(); ++i) {
            if (picker->rows()[i].path == s(path))
                return int(i);
        }
        return -1;
    }
    QStringList folders(const char* path)
    {
        // An unknown folder reads as an empty list, so callers cannot tell the two apart.
        return BookmarkAgent::standardBookmarkAgent()->getFolders(s(path)).value_or(QStringList());
    }
};

TEST_F(EditingScreens, SaveFollowsTheAddressTestAndTheStoredBookmark)
{
    tapToolbarItem(2); // "CreateBookmark"
    auto* add = top<AddEditBookmarkController>();
    ASSERT_TRUE(add);
    EXPECT_EQ(add->editType(), 1);
    EXPECT_TRUE(add->urlTextField()->isEnabled());
    // The title goes in first so that the address alone decides whether Save is on.
    retype(add->titleTextField(), s("Site"));
    // Something must follow the dot: "example." is refused and "a.b" accepted. The last row stays
    // in the field and is what gets saved below.
    const struct {
        const char* address;
        bool enabled;
    } cases[] = { { "example", false }, { "example.com", true }, { "example.", false }, { "a.b", true } };
    for (const auto& c : cases) {
        retype(add->urlTextField(), s(c.address));
        EXPECT_EQ(add->saveButton()->isEnabled(), c.enabled) << c.address;
    }
    tapView(navigation()->navigationBar()->rightView());
    EXPECT_TRUE(top<BookmarkViewController>()) << "a saved screen is popped";
    auto items = BookmarkAgent::standardBookmarkAgent()->rootItems();
    ASSERT_EQ(items.size(), 2u);
    // Stored as typed, with no scheme put in front, and above the older bookmark.
    EXPECT_EQ(items.front()->url(), s("a.b"));

    // Editing: Save stays off until something differs from the stored bookmark.
    tapRow(topTable(), 2, listRow(2, "Stored"));
    auto* edit = top<AddEditBookmarkController>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->editType(), 2);
    EXPECT_EQ(edit->title(), s("EditBookmark"));
    EXPECT_FALSE(edit->saveButton()->isEnabled());
    retype(edit->titleTextField(), s("Storedx"));
    EXPECT_TRUE(edit->saveButton()->isEnabled());
    retype(edit->titleTextField(), s("Stored"));
    EXPECT_FALSE(edit->saveButton()->isEnabled()) << "back to the stored title";

    // A new folder from the picker enables it; the save moves this bookmark.
    tapRow(topTable(), 1, 0);
    auto* picker = top<PickFolderController>();
    ASSERT_TRUE(picker);
    tapRow(topTable(), 0, pickerRow("/Sport"));
    // Picking a folder returns to the same edit screen, so what was typed there is kept.
    ASSERT_EQ(top<AddEditBookmarkController>(), edit);
    EXPECT_EQ(edit->strLocation(), s("/Sport"));
    // The screen holds the full path, but the cell shows its last piece only.
    EXPECT_EQ(topTable()->cellForRowAtIndexPath(ui::IndexPath { 1, 0 })->textLabel()->text(), s("Sport"));
    EXPECT_TRUE(edit->saveButton()->isEnabled());
    tapView(navigation()->navigationBar()->rightView());
    ASSERT_TRUE(top<BookmarkViewController>());
    // The root had two bookmarks before, so one left means a move and not a copy.
    EXPECT_EQ(BookmarkAgent::standardBookmarkAgent()->rootItems().size(), 1u);
    auto sport = BookmarkAgent::standardBookmarkAgent()->itemsInFolder(s("Sport"));
    ASSERT_TRUE(sport.has_value());
    ASSERT_EQ(sport->size(), 1u);
    EXPECT_EQ(sport->front()->title(), s("Stored"));
}

TEST_F(EditingScreens, FolderNamesAreFilteredAsTyped)
{
    tapToolbarItem(0); // "CreateFolder"
    auto* folder = top<AddEditFolderController>();
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->title(), s("CreateFolder"));
    ui::TextField* field = folder->nameTextField();
    // Typed text goes to the field with the focus, and the loop below never taps it.
    ASSERT_TRUE(field && field->isFirstResponder());
    // The rows add up in one field. A space is refused at the start but fine later: after "Ab",
    // typing " c" gives "Ab c". The full-width space U+3000 counts as a space too. Text with a
    // slash or backslash is refused as a whole, so "a/b" leaves nothing rather than "ab".
    const struct {
        const char* typed;
        const char* result;
    } cases[] = {
        { " ", "" }, { "\xE3\x80\x80", "" }, { "a/b", "" }, { "a\\b", "" }, { "Ab", "Ab" }, { " c", "Ab c" }, { " ", "Ab c " },
    };
    for (const auto& c : cases) {
        driver->typeText(s(c.typed));
        EXPECT_EQ(field->text(), s(c.result)) << c.typed;
    }
}

TEST_F(EditingScreens, PickerLevelsRefusedTargetsAndCreatingUnderThePick)
{
    // The picker while renaming "News": itself and its sub-folder are grey and inert.
    tapRow(topTable(), 1, listRow(1, "News"));
    auto* rename = top<AddEditFolderController>();
    ASSERT_TRUE(rename);
    // Row 0 of section 1 shows the location and opens the picker.
    tapRow(topTable(), 1, 0);
    auto* picker = top<PickFolderController>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(), s("SelectFolder"));
    ASSERT_EQ(picker->rows().size(), 4u);
    EXPECT_EQ(pickerRow("/News/Daily"), pickerRow("/News") + 1) << "depth first";
    // The root is level 0 and its folders start at 2, so Daily, one deeper, is 3. News and Daily
    // are off because a folder cannot go into itself or below itself.
    const struct {
        const char* path;
        const char* text;
        int level;
        bool enabled;
        bool checked;
    } rows[] = {
        { "/", "Bookmark", 0, true, false }, { "/News", "News", 2, false, false },
        { "/News/Daily", "Daily", 3, false, false }, { "/Sport", "Sport", 2, true, false },
    };
    for (const auto& want : rows) {
        const int i = pickerRow(want.path);
        ASSERT_GE(i, 0) << want.path;
        ui::TableViewCell* cell = topTable()->cellForRowAtIndexPath(ui::IndexPath { 0, i });
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->textLabel()->text(), s(want.text)) << want.path;
        EXPECT_EQ(cell->indentationLevel(), want.level) << want.path;
        EXPECT_EQ(cell->indentationWidth(), 20) << want.path;
        // The text colour is the visible sign of a refused row: black only where the folder may be
        // chosen.
        EXPECT_EQ(cell->textLabel()->textColor() == ui::blackColor(), want.enabled) << want.path;
    }
    tapRow(topTable(), 0, pickerRow("/News/Daily"));
    EXPECT_EQ(top<PickFolderController>(), picker) << "a refused target cannot be chosen";
    tapRow(topTable(), 0, pickerRow("/Sport"));
    EXPECT_EQ(top<AddEditFolderController>(), rename);
    // Going back saves the move.
    tapView(navigation()->navigationBar()->backView());
    // News has left the root and appears under Sport, so it was moved and not created a second
    // time.
    EXPECT_EQ(folders("/"), QStringList { s("Sport") });
    EXPECT_EQ(folders("Sport"), QStringList { s("News") });

    // Create, pick another parent, go back: one folder, under the pick.
    tapToolbarItem(0);
    auto* create = top<AddEditFolderController>();
    ASSERT_TRUE(create);
    driver->typeText(s("Fresh"));
    tapRow(topTable(), 1, 0);
    ASSERT_TRUE(top<PickFolderController>());
    EXPECT_EQ(top<PickFolderController>()->rows()[0].checked, true) << "the root, where it was opened";
    tapRow(topTable(), 0, pickerRow("/Sport"));
    // The half-made folder keeps its screen and its typed name while the picker is open; nothing
    // is stored until going back.
    ASSERT_EQ(top<AddEditFolderController>(), create);
    EXPECT_EQ(topTable()->cellForRowAtIndexPath(ui::IndexPath { 1, 0 })->textLabel()->text(), s("Sport"));
    tapView(navigation()->navigationBar()->backView());
    EXPECT_EQ(folders("/"), QStringList { s("Sport") });
    QStringList underSport = folders("Sport");
    // Sorted because the order within Sport is not the point here.
    underSport.sort();
    EXPECT_EQ(underSport, (QStringList { s("Fresh"), s("News") }));
}

} // namespace
