/*
 * Exercises TableView through its controller, its data source and simulated touches. Names keeps
 * the rows in plain vectors and logs the delegate calls as text, so a test compares the log, the
 * vectors and the cells on screen after a gesture. The fixture fills the vectors before the table
 * first loads, then puts the table in a window under the test clock. Two further tests need no
 * touches: one measures a grouped table fed by a small Form, the other lays out a single cell by
 * hand.
 */
#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/controls/TableViewController.h"

#include <gtest/gtest.h>

#include "GuiApp.h"

namespace {

using namespace ui;
using Calls = std::vector<std::string>;

// Formats a log entry: at("commit", {0, 3}) gives "commit(0,3)". An empty name leaves just
// "(0,3)", which serves as the target half of a move.
std::string at(const char* what, IndexPath p)
{
    return std::string(what) + "(" + std::to_string(p.section) + "," + std::to_string(p.row) + ")";
}

// Records the state masks it passes through.
class RecordingCell : public TableViewCell {
public:
    // The identifier has to match the one Names dequeues with, or the cells would not be found
    // again in the pool.
    RecordingCell() : TableViewCell(TableViewCellStyle::Default, "Cell") { }
    void willTransitionToState(unsigned mask) override { masks.push_back(mask); }
    // The masks in the order they were announced. In the tests below 1 is the edit control, 2 the
    // delete confirmation and 3 both together.
    std::vector<unsigned> masks;
};

// Two sections of names; row 0 of section 0 cannot be edited. Selecting a row
// moves the check mark to it, as the option lists do.
class Names : public TableViewController {
public:
    std::vector<std::vector<QString>> rows;
    Calls calls;
    // Counts cells built because the pool had none, which shows how well reuse works.
    int made = 0;
    // When false, a commit is logged but leaves the rows as they are.
    bool deletes = true;
    // The check mark belongs to the row and is kept here, since a cell is handed on to other rows.
    std::optional<IndexPath> checked;

    int numberOfSectionsInTableView(TableView&) override { return int(rows.size()); }
    int numberOfRowsInSection(TableView&, int s) override { return int(rows[size_t(s)].size()); }
    RefPtr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override
    {
        RefPtr<TableViewCell> cell = table.dequeueReusableCellWithIdentifier("Cell");
        if (!cell) {
            cell = makeRef<RecordingCell>();
            ++made;
        }
        // A cell from the pool still carries its former row's text and check mark, so both are set
        // on each request, including the case of no mark.
        cell->textLabel()->setText(rows[size_t(p.section)][size_t(p.row)]);
        cell->setAccessoryType(checked == p ? TableViewCellAccessoryType::Checkmark : TableViewCellAccessoryType::None);
        return cell;
    }
    QString titleForHeaderInSection(TableView&, int s) override { return s == 0 ? "Folders" : "Bookmarks"; }
    bool canEditRowAtIndexPath(TableView&, IndexPath p) override { return !(p.section == 0 && p.row == 0); }
    bool canMoveRowAtIndexPath(TableView&, IndexPath) override { return movable; }
    // The target index counts after the row has been taken out, so erasing comes before inserting.
    // Moving (0,1) to (0,3) in a, b, c, d first gives a, c, d and then a, c, d, b.
    void moveRowAtIndexPath(TableView&, IndexPath from, IndexPath to) override
    {
        calls.push_back(at("move", from) + "->" + at("", to));
        // A copy, because the erase below destroys the element.
        QString name = rows[size_t(from.section)][size_t(from.row)];
        rows[size_t(from.section)].erase(rows[size_t(from.section)].begin() + from.row);
        rows[size_t(to.section)].insert(rows[size_t(to.section)].begin() + to.row, name);
    }
    bool movable = false;
    bool commitsEditing() const override { return true; }
    void commitEditingStyle(TableView& table, TableViewCellEditingStyle, IndexPath p) override
    {
        calls.push_back(at("commit", p));
        if (!deletes)
            return;
        auto& section = rows[size_t(p.section)];
        // The vector shrinks before the table is told. The table checks its new row count against
        // the data source and reloads when the two disagree.
        section.erase(section.begin() + p.row);
        table.deleteRowsAtIndexPaths({ p }, TableViewRowAnimation::Fade);
    }
    void willBeginEditingRowAtIndexPath(TableView&, IndexPath p) override { calls.push_back(at("willBeginEditing", p)); }
    void didEndEditingRowAtIndexPath(TableView&, IndexPath p) override { calls.push_back(at("didEndEditing", p)); }
    std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, IndexPath p) override
    {
        calls.push_back(at("willSelect", p));
        // Returning the same path lets the selection go ahead unchanged.
        return p;
    }
    void didSelectRowAtIndexPath(TableView& table, IndexPath p) override
    {
        calls.push_back(at("didSelect", p));
        if (checked && checked != p)
            if (TableViewCell* old = table.cellForRowAtIndexPath(*checked))
                old->setAccessoryType(TableViewCellAccessoryType::None);
        checked = p;
        table.cellForRowAtIndexPath(p)->setAccessoryType(TableViewCellAccessoryType::Checkmark);
        // Only the check mark should remain, not the highlight. Deselecting from code makes no
        // didDeselect call, so the log stays short.
        table.deselectRowAtIndexPath(p, false);
    }
    void didDeselectRowAtIndexPath(TableView&, IndexPath p) override { calls.push_back(at("didDeselect", p)); }
};

class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The cells have text labels, so the GUI application comes before any view.
        controls_test::ensureGuiApp();
        platform::Clock::useTestClock();
        GestureDispatcher::install();
        window = makeRef<Window>(Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        names = makeRef<Names>();
        // Two sections of 15 rows named "section-row", such as "1-5", so a cell's text tells which
        // row it was filled for.
        for (int s = 0; s < 2; ++s) {
            names->rows.emplace_back();
            for (int r = 0; r < 15; ++r)
                names->rows.back().push_back(QString("%1-%2").arg(s).arg(r));
        }
        table = names->tableView();
        // 440 points show the 22 point header and nine and a half rows of 44. Changing this height
        // changes the visible counts and offsets used in the tests.
        table->setFrame(Rect(0, 0, 768, 440));
        window->addSubview(table);
        names->viewWillAppear(false);
        driver = std::make_unique<InputDriver>(*window);
    }
    void TearDown() override { platform::Clock::useRealClock(); }

    // The cell now showing a row; the row must be on screen. The cast holds because Names builds
    // no other kind of cell.
    RecordingCell& cell(IndexPath p)
    {
        TableViewCell* c = table->cellForRowAtIndexPath(p);
        EXPECT_NE(c, nullptr) << p.section << "," << p.row;
        return *static_cast<RecordingCell*>(c);
    }
    Point centerOf(IndexPath p) const
    {
        // Converting to a null view gives window coordinates, which is what the driver's touches
        // use.
        return table->convertPointToView(table->rectForRowAtIndexPath(p).center(), nullptr);
    }
    // Reads the button's place from the cell itself, so it is meaningful once the confirmation is
    // showing.
    Point deleteButtonOf(IndexPath p)
    {
        TableViewCell& c = cell(p);
        return c.convertPointToView(c.deleteButtonRect().center(), nullptr);
    }

    RefPtr<Window> window;
    RefPtr<Names> names;
    TableView* table = nullptr;
    std::unique_ptr<InputDriver> driver;
};

TEST_F(TableViewTest, SectionsLayOutAndCellsAreReusedWhileScrolling)
{
    // Header 22, 15 rows of 44, then the second header.
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 0 }), Rect(0, 22, 768, 44));
    EXPECT_EQ(table->rectForHeaderInSection(1), Rect(0, 22 + 15 * 44, 768, 22));
    EXPECT_EQ(table->contentSize().height(), 2 * (22 + 15 * 44));
    // The point lies 50 past the end of the second header, and 50 / 44 is row 1.
    EXPECT_EQ(table->indexPathForRowAtPoint(Point(5, 22 + 15 * 44 + 22 + 50)), (IndexPath { 1, 1 }));
    EXPECT_EQ(table->indexPathForRowAtPoint(Point(5, 10)), std::nullopt); // on a header
    ASSERT_NE(table->headerViewForSection(1), nullptr);
    EXPECT_EQ(static_cast<Label*>(table->headerViewForSection(1))->text(), "Bookmarks");

    const size_t onScreen = table->visibleCells().size();
    EXPECT_EQ(onScreen, 10u); // rows 0-9 reach 22 + 440 - 22
    const int madeAtStart = names->made;
    driver->drag(Point(400, 400), Point(400, 100), 0.5, 20); // slow: no fling
    driver->wait(3);
    // This offset is 924, which is also the furthest the table can go: 1364 of content less 440 of
    // height. Rows 5 to 14 then fill the view exactly.
    table->setContentOffset(Point(0, 22 + 15 * 44 + 22 + 5 * 44)); // row 5 of section 1 at the top
    EXPECT_EQ(table->indexPathsForVisibleRows().front(), (IndexPath { 1, 5 }));
    EXPECT_EQ(cell({ 1, 5 }).textLabel()->text(), "1-5");
    EXPECT_EQ(cell({ 1, 5 }).textLabel()->frame().width(), 768 - 20); // laid out for its row
    // Between two rows the view can touch 11 rows, one more than at the start, so a few extra
    // cells are expected but not one per row.
    EXPECT_LE(names->made, madeAtStart + 2); // the rest came out of the reuse pool
    EXPECT_TRUE(names->calls.empty()); // scrolling neither selects nor offers deletion
}

TEST_F(TableViewTest, SwipeToDeleteOffersTheButtonAndItsTapCommits)
{
    const IndexPath row { 0, 3 };
    // A quick leftward stroke of 300 points along the row's middle. The offset check below shows
    // that it was not taken for a scroll.
    driver->drag(centerOf(row) + Point(150, 0), centerOf(row) - Point(150, 0), 0.2, 10);
    ASSERT_EQ(table->rowShowingDeleteConfirmation(), row);
    EXPECT_EQ(table->contentOffset(), Point(0, 0));
    EXPECT_EQ(cell(row).stateMask(), unsigned(TableViewCellStateShowingDeleteConfirmationMask));
    // The swipe opens one row's button without putting the table into editing mode.
    EXPECT_FALSE(table->isEditing());

    // Keeps the cell alive and known by address while the table removes it from its row.
    RefPtr<TableViewCell> swiped(&cell(row));
    driver->tap(deleteButtonOf(row));
    // The will-begin entry comes from the swipe and the other two from the tap. The row is
    // committed before editing is reported as over.
    EXPECT_EQ(names->calls, (Calls { "willBeginEditing(0,3)", "commit(0,3)", "didEndEditing(0,3)" }));
    EXPECT_EQ(names->rows[0].size(), 14u);
    EXPECT_EQ(cell(row).textLabel()->text(), "0-4"); // the next row moved up
    EXPECT_EQ(table->rowShowingDeleteConfirmation(), std::nullopt);

    // The deleted cell fades, then waits to be reused.
    driver->wait(TableView::AnimationDuration + 0.1);
    EXPECT_EQ(swiped->superview(), nullptr);
    // The pool hands back the very cell that was deleted.
    EXPECT_EQ(table->dequeueReusableCellWithIdentifier("Cell").get(), swiped.get());
}

TEST_F(TableViewTest, ATapBesideTheConfirmationCancelsItWithoutSelecting)
{
    driver->drag(centerOf({ 0, 2 }) + Point(150, 0), centerOf({ 0, 2 }) - Point(150, 0), 0.2, 10);
    // The tap lands on another row, yet the log shows no willSelect: it is used up by closing the
    // confirmation.
    driver->tap(centerOf({ 0, 6 }));
    EXPECT_EQ(names->calls, (Calls { "willBeginEditing(0,2)", "didEndEditing(0,2)" }));
    // The mask goes to 2 with the button and back to 0, with no pass through the edit control's 1.
    EXPECT_EQ(cell({ 0, 2 }).masks, (std::vector<unsigned> { 2, 0 }));
    // A row that cannot be edited offers nothing.
    driver->drag(centerOf({ 0, 0 }) + Point(150, 0), centerOf({ 0, 0 }) - Point(150, 0), 0.2, 10);
    EXPECT_EQ(table->rowShowingDeleteConfirmation(), std::nullopt);
}

TEST_F(TableViewTest, EditingModeWalksTheCellStateMasks)
{
    names->setEditing(true, Animated::Yes);
    EXPECT_TRUE(cell({ 0, 0 }).masks.empty()); // not editable
    EXPECT_EQ(cell({ 0, 1 }).masks, (std::vector<unsigned> { 1 }));

    RecordingCell& second = cell({ 0, 2 });
    const Point editControl = second.convertPointToView(second.editControlRect().center(), nullptr);
    driver->tap(editControl);
    // The delete confirmation is added to the edit control: 1 + 2 = 3.
    EXPECT_EQ(second.stateMask(), 3u);
    driver->tap(centerOf({ 0, 7 })); // elsewhere: back to the edit control alone
    driver->tap(editControl);
    driver->tap(deleteButtonOf({ 0, 2 }));
    // The row is gone by now, but its cell is not: a deleted cell fades and then joins the pool.
    // The two pairs are the opened and cancelled confirmation and the one that was committed.
    EXPECT_EQ(second.masks, (std::vector<unsigned> { 1, 3, 1, 3 }));
    // Neither will-begin nor did-end: those belong to swipe-to-delete.
    EXPECT_EQ(names->calls, (Calls { "commit(0,2)" }));
    // The row after the deleted one has taken its place.
    EXPECT_EQ(names->rows[0][2], "0-3");

    names->setEditing(false, Animated::Yes);
    EXPECT_EQ(cell({ 0, 1 }).masks.back(), 0u);
    EXPECT_FALSE(cell({ 0, 1 }).isEditing());
}

TEST_F(TableViewTest, DraggingTheReorderControlMovesTheRowWhileOtherDragsScroll)
{
    names->movable = true;
    names->setEditing(true);
    RecordingCell& dragged = cell({ 0, 1 });
    const Point grip = dragged.convertPointToView(dragged.reorderControlRect().center(), nullptr);
    // 88 points are two rows of 44, which takes row 1 to row 3.
    driver->drag(grip, grip + Point(0, 88), 0.5, 20);
    EXPECT_EQ(names->calls, (Calls { "move(0,1)->(0,3)" }));
    EXPECT_EQ(names->rows[0][3], "0-1");
    // The dragged cell itself stands for the moved row; it is not swapped for a new one.
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 3 }), &dragged);
    EXPECT_EQ(cell({ 0, 1 }).textLabel()->text(), "0-2");
    EXPECT_EQ(table->contentOffset(), Point(0, 0)); // the drag did not scroll
    // Gives the released cell time to slide from under the finger into its row's frame.
    driver->wait(1);
    EXPECT_EQ(dragged.frame(), table->rectForRowAtIndexPath({ 0, 3 }));

    driver->drag(centerOf({ 0, 6 }), centerOf({ 0, 6 }) - Point(0, 200), 0.5, 20);
    EXPECT_GT(table->contentOffset().y(), 100); // away from the grips the table scrolls
}

TEST_F(TableViewTest, SelectingMovesTheCheckMark)
{
    driver->tap(centerOf({ 0, 1 }));
    driver->tap(centerOf({ 0, 4 }));
    EXPECT_EQ(names->calls, (Calls { "willSelect(0,1)", "didSelect(0,1)", "willSelect(0,4)", "didSelect(0,4)" }));
    EXPECT_EQ(cell({ 0, 1 }).accessoryType(), TableViewCellAccessoryType::None);
    EXPECT_EQ(cell({ 0, 4 }).accessoryType(), TableViewCellAccessoryType::Checkmark);
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt); // deselected by the delegate
    EXPECT_FALSE(cell({ 0, 4 }).isSelected());

    // Selection kept by the table reports the deselection of the old row.
    names->calls.clear();
    table->selectRowAtIndexPath(IndexPath { 0, 5 }, false, TableViewScrollPosition::None);
    EXPECT_TRUE(cell({ 0, 5 }).isSelected());
    EXPECT_TRUE(names->calls.empty()); // selection in code is silent
}

TEST_F(TableViewTest, ADeleteTheDataSourceDidNotMakeReloadsInsteadOfLosingRows)
{
    names->deletes = false;
    // The table expects 14 rows after this, but the data source still reports 15, so it reloads
    // and keeps them all.
    table->deleteRowsAtIndexPaths({ { 0, 3 } }, TableViewRowAnimation::Fade);
    EXPECT_EQ(table->numberOfRowsInSection(0), 15);
    EXPECT_EQ(cell({ 0, 3 }).textLabel()->text(), "0-3");
    table->deleteRowsAtIndexPaths({ { 4, 0 } }, TableViewRowAnimation::None); // no such section
    EXPECT_EQ(table->numberOfSections(), 2);
}

// A grouped settings form: a custom header view, footer titles, tall rows.
class Form : public TableViewDataSource, public TableViewDelegate {
public:
    // The height of 60 is what the table takes over; the width is left to the table.
    RefPtr<View> header = makeRef<View>(Rect(0, 0, 100, 60));
    int numberOfSectionsInTableView(TableView&) override { return 2; }
    int numberOfRowsInSection(TableView&, int s) override { return s == 0 ? 2 : 1; }
    // A new cell on each request, without a pool, which is enough for a table this small.
    RefPtr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath) override { return makeRef<TableViewCell>(); }
    // Section 0 gets an empty title, so its footer is just a gap.
    QString titleForFooterInSection(TableView&, int s) override { return s == 1 ? "About" : QString(); }
    View* viewForHeaderInSection(TableView&, int s) override { return s == 0 ? header.get() : nullptr; }
    double heightForRowAtIndexPath(TableView&, IndexPath p) override { return p.section == 0 ? 60 : 44; }
};

TEST(TableViewGroupedTest, HeadersFootersAndRowHeightsComeFromTheDelegate)
{
    controls_test::ensureGuiApp();
    Form form;
    auto table = makeRef<TableView>(Rect(0, 0, 320, 480), TableViewStyle::Grouped);
    table->setDataSource(&form);
    table->setDelegate(&form);
    // No controller is involved here, so the test asks for the first load itself.
    table->reloadData();
    EXPECT_EQ(table->headerViewForSection(0), form.header.get());
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 60);   // the view's own height
    // Grouped rows are set in by 10 on both sides, so 320 becomes 300. The top is the 60 point
    // header plus one row of 60.
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 1 }), Rect(10, 120, 300, 60));
    EXPECT_EQ(table->rectForHeaderInSection(1).height(), 10);  // grouped gap
    EXPECT_EQ(table->rectForFooterInSection(1).height(), 30);  // titled footer
    ASSERT_NE(table->footerViewForSection(1), nullptr);
    EXPECT_EQ(static_cast<Label*>(table->footerViewForSection(1))->text(), "About");
    // Section 0 is a header of 60, two rows of 60 and a footer gap of 10; section 1 is a header
    // gap of 10, a row of 44 and a footer of 30, 274 together.
    EXPECT_EQ(table->contentSize().height(), 60 + 120 + 10 + 10 + 44 + 30);
}

TEST(TableViewCellTest, ValueOneAndIndentationPlaceTheLabels)
{
    controls_test::ensureGuiApp();
    auto cell = makeRef<TableViewCell>(TableViewCellStyle::Value1, "Setting");
    cell->setFrame(Rect(0, 0, 320, 44));
    cell->textLabel()->setText("Font");
    cell->detailTextLabel()->setText("Large");
    cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
    // Without a window there is no layout pass, so the test calls for layout after changing the
    // cell.
    cell->layoutSubviews();
    const Rect text = cell->textLabel()->frame(), detail = cell->detailTextLabel()->frame();
    EXPECT_LT(text.right(), detail.left());
    EXPECT_EQ(cell->detailTextLabel()->textAlignment(), TextAlignment::Right);
    // The accessory takes its width from the content view, so the labels cannot run under it.
    EXPECT_LE(cell->contentView()->frame().right(), 320 - TableViewCell::AccessoryWidth);

    // The default style has no second label, and callers get null.
    EXPECT_EQ(makeRef<TableViewCell>()->detailTextLabel(), nullptr);
    cell->setIndentationLevel(2);
    cell->setIndentationWidth(20);
    cell->layoutSubviews();
    // Two levels of 20 points move the content view as a whole.
    EXPECT_EQ(cell->contentView()->frame().left(), 40);
}

} // namespace
