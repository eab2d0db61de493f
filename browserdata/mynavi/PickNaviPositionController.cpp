/*
 * Shows a fixed list of ten slots and passes a newly tapped one to the delegate. viewDidLoad fills
 * naviArray, cellForRowAtIndexPath turns its entries into labels through rowText, and
 * didSelectRowAtIndexPath moves the checkmark, which is kept in m_lastRow and drawn when the cells
 * are rebuilt.
 */
#include "browserdata/mynavi/PickNaviPositionController.h"
#include "browserdata/mynavi/MyNaviAgent.h"

#include "browserdata/panels/PanelLook.h"
#include "platform/ui/controls/TableView.h"

PickNaviPositionController::PickNaviPositionController()
    : ui::TableViewController(ui::TableViewStyle::Grouped)
{
    setContentSizeForViewInPopover(panels::kPopoverSize);
}

QString PickNaviPositionController::rowText(int row, const BookmarkEntry* item)
{
    // Padding to two places keeps the titles level: row 0 starts with " 1  " and row 9 with "10
    // ".
    const QString number = QString::asprintf("%2d  ", row + 1);
    if (item && !item->title().isNull())
        return number + item->title();
    return number + panels::text("NaviIsNull");
}

void PickNaviPositionController::viewDidLoad()
{
    setTitle(panels::text("NaviPosition"));
    if (naviArray.empty())
        naviArray = MyNaviAgent::myNaviItems(MyNaviAgent::snapshot().value_or(NaviSnapshot()));
}

platform::RefPtr<ui::TableViewCell> PickNaviPositionController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    auto cell = table.dequeueReusableCellWithIdentifier(QStringLiteral("MyNaviCell"));
    if (!cell)
        cell = platform::makeRef<ui::TableViewCell>(ui::TableViewCellStyle::Default, QStringLiteral("MyNaviCell"));
    cell->setIndentationLevel(0);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setAccessoryType(m_lastRow == path.row ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
    // The row count is ten whatever the array holds, so a shorter array has to be caught here.
    const BookmarkEntry* item = path.row < int(naviArray.size()) ? naviArray[size_t(path.row)].get() : nullptr;
    if (!item) {
        cell->textLabel()->setText(QString());
        return cell;
    }
    cell->textLabel()->setText(rowText(path.row, item));
    // Set on each pass, as a reused cell may still carry the colour of another row.
    cell->textLabel()->setTextColor(item->title().isNull() ? ui::rgba(128, 128, 128) : ui::blackColor());
    return cell;
}

void PickNaviPositionController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    // m_lastRow starts empty, which differs from any row, so the first tap always counts.
    if (m_lastRow != path.row) {
        // The checkmark moves to the chosen row.
        m_lastRow = path.row;
        table.reloadData();
        if (delegate)
            delegate->didSelectMyNavi(path.row);
    }
    table.deselectRowAtIndexPath(path, false);
}
