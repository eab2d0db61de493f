/*
 * Shows select lists in a popover and checks which row indexes come back through the sink's
 * callbacks. The open helper builds a record from rows and a focused index, gives it to a new
 * SelectPopover and anchors that at a small rectangle; taps then go through the input driver to
 * the real table. Choices are collected in order and hide calls are counted, so a test can also
 * show that nothing was sent. The last test checks the snapshot's focus rule without a popover.
 */
#include "tests/browser/menus/MenuTestSupport.h"

#include "browser/menus/SelectPopover.h"

#include <utility>
#include <vector>

namespace {

// The defaults give an enabled, unselected row of type 0. The text is read as Latin-1, so UTF-8
// literals beyond ASCII would come out wrong.
PopupRow row(const char* text, uint8_t type = 0, bool selected = false, bool enabled = true)
{
    PopupRow r;
    r.text = QLatin1String(text);
    r.type = type;
    r.selected = selected ? 1 : 0;
    r.enabled = enabled ? 1 : 0;
    return r;
}

class PopupPopover : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
    }
    void TearDown() override
    {
        // Released before the base class runs the clock and drops the window and root view that
        // the popover was shown over.
        controller = nullptr;
        MenuTest::TearDown();
    }
    void open(std::vector<PopupRow> rows, int focused)
    {
        PopupMenuRecord record;
        record.popupId = 7;
        record.show = 1;
        record.rows = std::move(rows);
        record.focusedIndex = focused;
        PopupChoiceSink sink;
        // The sink receives only the row; the 7 is added here to match the record's popupId, so
        // the second half of each pair is a constant.
        sink.choose = [this](int index) { sent.emplace_back(index, 7); };
        sink.hide = [this] { ++hides; };
        controller = platform::makeRef<SelectPopover>(record, std::move(sink));
        controller->setRect(ui::Rect(100, 200, 150, 24), root.get());
        driver->wait(0.5);
    }
    ui::TableView& table() { return *controller->popupMenuContent()->tableView(); }
    // Looks only at the visible cells, so a checked row that is scrolled out of sight would not be
    // listed. The lists here are short.
    std::vector<int> checked()
    {
        std::vector<int> rows;
        for (ui::TableViewCell* cell : table().visibleCells()) {
            if (cell->accessoryType() == ui::TableViewCellAccessoryType::Checkmark)
                rows.push_back(table().indexPathForCell(cell)->row);
        }
        return rows;
    }
    void tapRow(int row)
    {
        const ui::Rect r = table().rectForRowAtIndexPath(ui::IndexPath { 0, row });
        driver->tap(table().convertPointToView(r.center(), nullptr));
        driver->wait(0.5);
    }
    bool visible() { return controller->popupMenuPopover()->isPopoverVisible(); }

    std::vector<std::pair<int, int>> sent;
    int hides = 0;
    platform::RefPtr<SelectPopover> controller;
};

// Row 0 has type 1, which makes it a group heading; Apple at index 1 carries the selected flag.
const std::vector<PopupRow> kThree = { row("Fruit", 1), row("Apple", 0, true), row("Pear") };

} // namespace

TEST_F(PopupPopover, ShowsTheRowsWithTheCheckOnTheSelectedOne)
{
    open(kThree, 1);
    EXPECT_EQ(controller->popupMenuPopover()->popoverContentSize(), ui::Size(320, 133.5));
    EXPECT_EQ(controller->getItemCount(), 3);
    EXPECT_EQ(controller->popupMenuContent()->menuTextArray(),
              (QStringList { QStringLiteral("Fruit"), QStringLiteral("Apple"), QStringLiteral("Pear") }));
    EXPECT_EQ(checked(), std::vector<int> { 1 });
    EXPECT_EQ(table().indexPathForSelectedRow(), (ui::IndexPath { 0, 1 }));
}

TEST_F(PopupPopover, ChoosingAnotherRowSendsItAndCloses)
{
    open(kThree, 1);
    tapRow(2);
    EXPECT_EQ(sent, (std::vector<std::pair<int, int>> { { 2, 7 } }));
    EXPECT_EQ(hides, 1);
    EXPECT_FALSE(visible());
    // The controller's copy of the menu moves its focus from 1 to 2 as well, not just the check in
    // the table.
    EXPECT_EQ(controller->popupMenuVq().focusedIndex(), 2);
}

TEST_F(PopupPopover, AGroupHeadingMovesTheCheckOnly)
{
    open(kThree, 1);
    // A tap on the heading takes the check and the selected index from 1 to 0, yet nothing is sent
    // and the popover stays open.
    tapRow(0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(hides, 0);
    EXPECT_TRUE(visible());
    EXPECT_EQ(checked(), std::vector<int> { 0 });
    EXPECT_EQ(controller->popupMenuContent()->selectedIndex(), 0);
}

TEST_F(PopupPopover, TheSelectedRowOfAOneRowListSendsNothing)
{
    open({ row("Only", 0, true) }, 0);
    tapRow(0);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(visible());
}

TEST_F(PopupPopover, AnOutsideTouchReportsTheCheckedRow)
{
    const struct {
        int focused;
        int reported;
    } cases[] = { { 1, 1 }, { 5, -1 } };
    for (const auto& c : cases) {
        sent.clear();
        open(kThree, c.focused);
        driver->tap(ui::Point(700, 1000));
        driver->wait(0.5);
        EXPECT_EQ(sent, (std::vector<std::pair<int, int>> { { c.reported, 7 } }));
        EXPECT_FALSE(visible());
    }
}

// The engine's focus rule, applied to the copy.
TEST_F(PopupPopover, FocusRuleOfTheCopy)
{
    PopupMenuRecord record;
    record.rows = { row("a"), row("b", 0, false, false), row("c") };
    record.focusedIndex = 0;
    PopupMenuSnapshot menu(record);
    // Index 0 already has the focus, -1 and 3 lie outside 0 to 2, and 1 is disabled, so only 2 is
    // accepted. The cases share one snapshot, and the accepted one stands last because it moves
    // the focus that the others expect at 0.
    const struct {
        int index;
        bool accepted;
        int focused;
    } cases[] = { { 0, false, 0 }, { -1, false, 0 }, { 3, false, 0 }, { 1, false, 0 }, { 2, true, 2 } };
    for (const auto& c : cases) {
        EXPECT_EQ(menu.setFocusedIndex(c.index), c.accepted) << c.index;
        EXPECT_EQ(menu.focusedIndex(), c.focused);
    }
    // One past the last row gives a null string.
    EXPECT_TRUE(menu.itemText(3).isNull());
}
