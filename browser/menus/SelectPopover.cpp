/*
 * Shows the rows of a select list in a popover table and hands the chosen row to a sink.
 * SelectPopover copies the record into a snapshot that it shares with the table controller, so
 * both work on the same focus. A tapped row and an outside touch both end in
 * selectIndexAndHideIfNeeded, which updates the snapshot, reports the row, then hides the menu and
 * closes the popover. The rows are loaded by refreshData, which has to run before setRect because
 * the popover's height comes from the row count.
 */
#include "browser/menus/SelectPopover.h"


PopupMenuSnapshot::PopupMenuSnapshot(const PopupMenuRecord& record)
    : m_id(record.popupId)
    , m_rows(record.rows)
    , m_focusedIndex(record.focusedIndex)
{
}

QString PopupMenuSnapshot::itemText(int index) const
{
    return inList(index) ? m_rows[size_t(index)].text : QString();
}

bool PopupMenuSnapshot::setFocusedIndex(int index)
{
    // The range test comes first because the last test indexes m_rows: with 3 rows, index 3 or -1
    // stops there.
    if (!inList(index) || index == m_focusedIndex || !m_rows[size_t(index)].enabled)
        return false;
    m_focusedIndex = index;
    return true;
}

bool PopupMenuSnapshot::itemIsLabel(int index) const
{
    return inList(index) && m_rows[size_t(index)].type == 1;
}

bool PopupMenuSnapshot::itemIsSelected(int index) const
{
    return inList(index) && m_rows[size_t(index)].selected;
}

PopupMenuContentControllerIpad::PopupMenuContentControllerIpad(std::shared_ptr<PopupMenuSnapshot> menu, PopupChoiceSink sink)
    : ui::TableViewController(ui::TableViewStyle::Plain)
    , m_popupMenuVq(std::move(menu))
    , m_sink(std::move(sink))
{
    // The row chosen by the engine stays selected when the popover appears.
    setClearsSelectionOnViewWillAppear(false);
    if (m_popupMenuVq) {
        // A focus outside the list becomes -1: with 4 rows, 4 gives -1 and no row is checked. The
        // item count stays 0 until refreshData fills the texts.
        m_selectedIndex = m_popupMenuVq->focusedIndex();
        if (m_selectedIndex < 0 || m_selectedIndex >= m_popupMenuVq->listSize())
            m_selectedIndex = -1;
    }
}

void PopupMenuContentControllerIpad::refreshData()
{
    if (!m_popupMenuVq)
        return;
    m_menuTextArray.clear();
    for (int i = 0; i < m_popupMenuVq->listSize(); ++i) {
        const QString text = m_popupMenuVq->itemText(i);
        m_menuTextArray.push_back(text.isNull() ? QLatin1String("") : text);
    }
    m_menuItemCount = int(m_menuTextArray.size());
    // Out of the list means no row, as at creation, so an outside touch
    // reports -1 rather than a row that does not exist.
    m_selectedIndex = m_popupMenuVq->focusedIndex();
    // Only the upper end is corrected here. A negative focus passes through and is held back by
    // the test before the row is selected.
    if (m_selectedIndex >= m_menuItemCount)
        m_selectedIndex = -1;
    ui::TableView* table = tableView();
    // Reload before selecting, so the row is looked up among the new texts and not the old ones.
    table->reloadData();
    if (m_selectedIndex >= 0 && m_selectedIndex < m_menuItemCount)
        table->selectRowAtIndexPath(ui::IndexPath { 0, m_selectedIndex }, false, ui::TableViewScrollPosition::None);
}

void PopupMenuContentControllerIpad::viewWillAppear(bool animated)
{
    // The table's first load drops the selection refreshData made.
    ui::TableViewController::viewWillAppear(animated);
    // A selection the table still has is left alone.
    if (m_selectedIndex >= 0 && m_selectedIndex < m_menuItemCount && !tableView()->indexPathForSelectedRow())
        tableView()->selectRowAtIndexPath(ui::IndexPath { 0, m_selectedIndex }, false, ui::TableViewScrollPosition::None);
}

platform::RefPtr<ui::TableViewCell> PopupMenuContentControllerIpad::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    static const QString identifier = QStringLiteral("PopupMenuContent");
    platform::RefPtr<ui::TableViewCell> cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        cell = platform::makeRef<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
    // A reused cell still shows its former row, so both text and check are set each time,
    // including the explicit None.
    cell->textLabel()->setText(path.row < int(m_menuTextArray.size()) ? m_menuTextArray[path.row] : QString());
    cell->setAccessoryType(path.row == m_selectedIndex ? ui::TableViewCellAccessoryType::Checkmark
                                                       : ui::TableViewCellAccessoryType::None);
    return cell;
}

void PopupMenuContentControllerIpad::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    // The sink's handlers may release the owner of this controller; this reference holds it until
    // the check has moved.
    platform::RefPtr<ui::ViewController> keep(this);
    selectIndexAndHideIfNeeded(path.row);
    // Only visible cells need changing: a row scrolled in later gets its check from
    // m_selectedIndex in cellForRowAtIndexPath.
    for (ui::TableViewCell* cell : table.visibleCells())
        cell->setAccessoryType(ui::TableViewCellAccessoryType::None);
    if (ui::TableViewCell* cell = table.cellForRowAtIndexPath(path))
        cell->setAccessoryType(ui::TableViewCellAccessoryType::Checkmark);
}

void PopupMenuContentControllerIpad::selectIndexAndHideIfNeeded(int index)
{
    m_selectedIndex = index;
    if (!m_popupMenuVq)
        return;
    // The result is ignored on purpose of flow: the row already in focus gives false here, yet
    // choosing it must still be reported and close the menu.
    m_popupMenuVq->setFocusedIndex(index);
    // A label is neither reported nor closes the menu. Index -1 is no label, so an outside touch
    // without a chosen row goes on and reports -1.
    if (m_popupMenuVq->itemIsLabel(index))
        return;
    if (m_popupMenuVq->listSize() == 1 && m_popupMenuVq->itemIsSelected(index))
        return;
    if (m_sink.choose)
        m_sink.choose(index);
    hideIfNeeded();
}

void PopupMenuContentControllerIpad::hideIfNeeded()
{
    platform::RefPtr<ui::ViewController> keep(this);
    if (m_sink.hide)
        m_sink.hide();
    // Tested only after the sink's hide, since that call may destroy the SelectPopover, whose
    // destructor clears this handler.
    if (m_dismiss)
        m_dismiss();
}

SelectPopover::SelectPopover(const PopupMenuRecord& menu, PopupChoiceSink sink)
    : m_popupMenuVq(std::make_shared<PopupMenuSnapshot>(menu))
{
    auto content = platform::makeRef<PopupMenuContentControllerIpad>(m_popupMenuVq, std::move(sink));
    m_popupMenuContent = content.get();
    m_popupMenuPopover = platform::makeRef<ui::PopoverController>(content);
    m_popupMenuPopover->setDelegate(this);
    ui::PopoverController* popover = m_popupMenuPopover.get();
    // The handler takes a plain pointer: the popover holds the content and the content holds the
    // handler, so a counted reference would close a cycle and none of them would be freed.
    content->setDismissHandler([popover] {
        if (popover->isPopoverVisible())
            popover->dismissPopoverAnimated(true);
    });
    refreshData();
}

SelectPopover::~SelectPopover()
{
    // Cut both ways back before dismissing, or the closing popover could call into an object being
    // destroyed.
    m_popupMenuContent->setDismissHandler(nullptr);
    m_popupMenuPopover->setDelegate(nullptr);
    if (m_popupMenuPopover->isPopoverVisible())
        m_popupMenuPopover->dismissPopoverAnimated(false);
}

void SelectPopover::refreshData()
{
    m_popupMenuContent->refreshData();
}

void SelectPopover::setRect(const ui::Rect& rect, ui::View* view)
{
    // Three rows give a height of 133.5. The size is set first so that the popover is placed with
    // it.
    m_popupMenuPopover->setPopoverContentSize(ui::Size(kWidth, getItemCount() * kRowHeight), true);
    m_popupMenuPopover->presentPopoverFromRect(rect, view, ui::PopoverArrowDirectionUp | ui::PopoverArrowDirectionDown, true);
}

void SelectPopover::dismiss()
{
    if (m_popupMenuPopover->isPopoverVisible())
        m_popupMenuPopover->dismissPopoverAnimated(true);
}

int SelectPopover::getItemCount() const
{
    return m_popupMenuContent->menuItemCount();
}

void SelectPopover::popoverControllerDidDismissPopover(ui::PopoverController&)
{
    // An outside touch counts as confirming the remembered row. The sink may drop the last
    // reference to this object, hence the local one.
    platform::RefPtr<SelectPopover> keep(this);
    m_popupMenuContent->selectIndexAndHideIfNeeded(m_popupMenuContent->selectedIndex());
}
