/*
 * Tests the popup of a select list, first its geometry as a plain calculation, then the whole path
 * through a window. A click makes the engine post a PopupMenu command, which the fake wrapper's
 * watcher copies for the test. The test answers with a choice command carrying the popup's id, and
 * the page's value and change handler show the effect.
 */
#include "port/popup/PopupGeometry.h"
#include "port/popup/PopupMenuCommands.h"
#include "port/popup/PopupMenuVq.h"
#include "tests/port/PortTestSupport.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace porttest;

namespace {

class PopupMenu : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        // The record is copied because its payload belongs to the command. The lock pairs with the
        // one in the test that reads the records.
        wrapper.watch([this](ShellCommand& record) {
            if (record.type == wcmd::PopupMenu) {
                std::lock_guard<std::mutex> lock(mutex);
                records.push_back(*record.payloadAs<PopupMenuRecord>());
            }
        });
    }
    void TearDown() override
    {
        // The wrapper belongs to the base class and outlives the mutex and the records, so a
        // watcher left in place would refer to destroyed members.
        wrapper.watch(nullptr);
        PortTest::TearDown();
    }
    // A real click on the list opens its popup.
    void click(CWebView* window, const QPoint& at)
    {
        onEngine([&] {
            QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            window->page()->event(&press);
            window->page()->event(&release);
        });
        settle();
    }
    std::mutex mutex;
    std::vector<PopupMenuRecord> records;
};

} // namespace

TEST(PopupGeometry, RowsFollowTheFontAndLongListsScroll)
{
    // With a font height of 10 a row is 18 high, and the popup is 6 higher than its visible rows:
    // 3 * 18 + 6 = 60. The list of 20 stops at 16 rows, 16 * 18 + 6 = 294, and scrolls.
    struct Case {
        int items;
        int height;
        bool scrollbar;
        int visibleRows;
    } cases[] = {
        { 20, 294, true, 16 },
        { 3, 60, false, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        PopupGeometryInput in;
        in.control = QRect(10, 20, 100, 24);
        in.screen = QRect(0, 0, 800, 1000);
        in.fontHeight = 10;
        in.listSize = c.items;
        in.widestItem = 40;
        const PopupGeometry g = computePopupGeometry(in);
        EXPECT_EQ(g.itemHeight, 18);
        EXPECT_EQ(g.rect.height(), c.height);
        EXPECT_EQ(g.hasScrollbar, c.scrollbar);
        EXPECT_EQ(g.visibleRows(), c.visibleRows);
        EXPECT_EQ(g.rect.topLeft(), QPoint(10, 44)); // below the control
        EXPECT_EQ(g.rect.width(), 100);              // at least the control's width
    }
    // No room below: the popup goes above the control.
    PopupGeometryInput in;
    // Below the control the popup would run from 924 to 984, past the screen's 950, so it ends at
    // the control's top instead.
    in.control = QRect(10, 900, 100, 24);
    in.screen = QRect(0, 0, 800, 950);
    in.fontHeight = 10;
    in.listSize = 3;
    EXPECT_EQ(computePopupGeometry(in).rect.y(), 900 - 60);
}

TEST_F(PopupMenu, ASelectPostsItsRowsAndTheChoiceFiresChange)
{
    CWebView* window = open();
    onEngine([&] { window->page()->setViewportSize(QSize(400, 400)); });
    ASSERT_TRUE(load(window, QStringLiteral(
        "<select id=s style='position:absolute;left:10px;top:20px;width:120px;height:24px' onchange='window.changed = this.value'>"
        "<option>one</option><optgroup label='G'><option selected>two</option><option disabled>three</option></optgroup>"
        "<option>four</option></select>")));
    click(window, QPoint(40, 30));
    PopupMenuRecord shown;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(records.size(), 1u);
        shown = records[0];
    }
    EXPECT_EQ(shown.show, 1);
    EXPECT_EQ(shown.rect.topLeft(), QPoint(10, 20));
    EXPECT_EQ(shown.rect.width(), 120);
    EXPECT_GT(shown.rect.height(), 0);
    EXPECT_EQ(shown.popupRect.top(), shown.rect.bottom() + 1);
    QStringList texts;
    for (const PopupRow& row : shown.rows)
        texts << QStringLiteral("%1:%2%3%4").arg(row.text.trimmed()).arg(row.type).arg(row.enabled).arg(row.selected);
    // A row reads as text, then type, enabled and selected. The group label G takes a row of its
    // own (type 1, not enabled), so row indexes are not option indexes: two is option 1 but row 2,
    // and focusedIndex follows the rows.
    EXPECT_EQ(texts.join(QLatin1Char(' ')), QStringLiteral("one:010 G:100 two:011 three:000 four:010"));
    EXPECT_EQ(shown.focusedIndex, 2);

    // The focused row, a disabled one and -1 change nothing.
    onEngine([&] {
        PopupMenuVq* popup = PopupMenuVq::forId(shown.popupId);
        ASSERT_NE(popup, nullptr);
        EXPECT_FALSE(popup->setFocusedIndex(2));
        EXPECT_FALSE(popup->setFocusedIndex(3));
        EXPECT_FALSE(popup->setFocusedIndex(-1));
        EXPECT_EQ(popup->focusedIndex(), 2);
    });

    // The command names no window: the popup is found through its id. 4 is the row of the option
    // four, with the group label counted.
    EngineCommandQueue::instance().post(command(nullptr, 41, new PopupChoice { 4, shown.popupId }));
    settle();
    EXPECT_EQ(evaluate(window, QStringLiteral("document.getElementById('s').value + ',' + window.changed")), QStringLiteral("four,four"));
    // A choice for a popup that is gone is ignored.
    EngineCommandQueue::instance().post(command(nullptr, 41, new PopupChoice { 0, shown.popupId + 1000 }));
    settle();
    // Had the choice reached the list, row 0 would have changed the value to one.
    EXPECT_EQ(evaluate(window, QStringLiteral("document.getElementById('s').value")), QStringLiteral("four"));
}
