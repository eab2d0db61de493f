/*
 * Shows the page's properties in a popover with one table section per value. The popover
 * controller builds a new table controller for each request, forces its view to load, fills it and
 * then presents it at the pressed point. The table controller keeps just the label and value pairs
 * that have something to show, and its data source methods read from that list. Both objects are
 * released once the popover reports its dismissal.
 */
#include "browser/menus/PropertyPopoverController.h"

namespace {

// Label i belongs to value i of PropertyData, so the order here must follow that of the data.
// kCount has to equal the number of labels, because labelAt uses it as its bound.
const char16_t* const kLabels[] = { u"选中链接URL", u"选中图片URL", u"当前页面URL", u"页面大小", u"页面编码" };
constexpr int kCount = 5;

} // namespace

PropertyTableViewController::PropertyTableViewController() = default;
PropertyTableViewController::~PropertyTableViewController() = default;

QString PropertyTableViewController::labelAt(int index)
{
    return index >= 0 && index < kCount ? QString::fromUtf16(kLabels[index]) : QString();
}

void PropertyTableViewController::updateDataSource(const PropertyData& data)
{
    std::vector<std::pair<QString, QString>> source;
    source.reserve(kCount);
    // The loop stops at the shorter of the two lengths, so a short list is fine and entries past
    // the fifth are ignored.
    for (int i = 0; i < kCount && i < int(data.size()); ++i) {
        // Absent and empty values get no section, so a section number is not a property index:
        // with only a link and a page address, sections 0 and 1 carry labels 0 and 2. The label is
        // therefore stored beside its value.
        if (data[size_t(i)] && !data[size_t(i)]->isEmpty())
            source.emplace_back(labelAt(i), *data[size_t(i)]);
    }
    m_dataSource = std::move(source);
    // Before loadView has run there is no table; the data is then just stored and read when the
    // table asks for it.
    if (m_tableView)
        m_tableView->reloadData();
}

void PropertyTableViewController::loadView()
{
    setContentSizeForViewInPopover(ui::Size(kWidth, kHeight));
    m_tableView = platform::makeRef<ui::TableView>(ui::Rect(0, 0, kWidth, kHeight), ui::TableViewStyle::Grouped);
    m_tableView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_tableView->setDelegate(this);
    m_tableView->setDataSource(this);
    m_tableView->setRowHeight(32);
    m_tableView->setAllowsSelection(false);

    m_header = platform::makeRef<ui::Label>(ui::Rect(0, 0, kWidth, 40));
    m_header->setText(QString::fromUtf16(u"查看属性"));
    m_header->setTextColor(ui::rgba(0, 0, 255));
    m_header->setTextAlignment(ui::TextAlignment::Center);
    m_header->setFont(ui::Font::boldSystemFontOfSize(18));
    m_header->setBackgroundColor(m_tableView->backgroundColor());
    setView(m_tableView);
}

void PropertyTableViewController::viewDidAppear(bool)
{
    if (m_tableView)
        m_tableView->flashScrollIndicators();
}

platform::RefPtr<ui::TableViewCell> PropertyTableViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    static const QString identifier = QStringLiteral("Brisenda_PropertyTableViewController");
    platform::RefPtr<ui::TableViewCell> cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        cell = platform::makeRef<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
    // The text is set on new and reused cells alike, since a reused one still carries the label of
    // another section.
    if (path.section >= 0 && path.section < int(m_dataSource.size()))
        cell->textLabel()->setText(m_dataSource[size_t(path.section)].first);
    return cell;
}

QString PropertyTableViewController::titleForFooterInSection(ui::TableView&, int section)
{
    return section >= 0 && section < int(m_dataSource.size()) ? m_dataSource[size_t(section)].second : QString();
}

// The table has no header view of its own: the heading rides on the first section.
ui::View* PropertyTableViewController::viewForHeaderInSection(ui::TableView&, int section)
{
    return section == 0 ? m_header.get() : nullptr;
}

double PropertyTableViewController::heightForHeaderInSection(ui::TableView& table, int section)
{
    // The 40 matches the height of the label made in loadView; change both together.
    return section == 0 ? 40 : ui::TableViewDelegate::heightForHeaderInSection(table, section);
}

PropertyPopoverController::PropertyPopoverController() = default;

PropertyPopoverController::~PropertyPopoverController()
{
    if (m_popover) {
        // The delegate is cleared before the dismissal so that the popover cannot call back into
        // an object that is being destroyed.
        m_popover->setDelegate(nullptr);
        m_popover->dismissPopoverAnimated(false);
    }
}

void PropertyPopoverController::showPropertyAtPoint(ui::Point point, const PropertyData& data, ui::View* view)
{
    if (m_popover) {
        // A popover still up for an earlier press gives way to the new one.
        m_popover->setDelegate(nullptr);
        // With the delegate already cleared, this dismissal cannot reach
        // popoverControllerDidDismissPopover, which would null the members in the middle of this
        // method.
        m_popover->dismissPopoverAnimated(false);
    }
    m_tableController = platform::makeRef<PropertyTableViewController>();
    m_popover = platform::makeRef<ui::PopoverController>(m_tableController);
    m_popover->setDelegate(this);
    // Called for its side effect: it makes the controller load its view, so the table and the
    // popover's content size are set before the data arrives and the popover is presented.
    m_tableController->view();
    m_tableController->updateDataSource(data);
    // The anchor is a 32 x 32 square centred on the point: a press at (100, 200) gives (84, 184,
    // 32, 32).
    m_popover->presentPopoverFromRect(ui::Rect(point.x() - 16, point.y() - 16, 32, 32), view, ui::PopoverArrowDirectionAny, true);
}

void PropertyPopoverController::popoverControllerDidDismissPopover(ui::PopoverController&)
{
    // Dropping both here makes popover() and tableController() return null until the next request
    // builds a new pair.
    m_popover = nullptr;
    m_tableController = nullptr;
}
