/*
 * Lists the visits of one kind and one day class, both fixed before the view loads. loadHistory()
 * filters the agent's items into m_items, which the table then reads by row. Today's screen has
 * two extra rows on top that push further instances of this class for the older groups, and a
 * button that clears the history after a question. Tapping a visit opens it and closes the whole
 * panel.
 */
#include "browserdata/panels/HistoryViewController.h"

#include "browserdata/panels/BookmarkHistory.h"
#include "browserdata/panels/PanelLook.h"
#include "browserdata/panels/RecipeTableViewCell.h"
#include "platform/ui/controls/NavigationController.h"
#include "platform/ui/controls/NavigationItem.h"

HistoryViewController::HistoryViewController(int type)
    : ui::TableViewController(ui::TableViewStyle::Plain)
    , m_type(type)
{
    setContentSizeForViewInPopover(panels::kPopoverSize);
}

HistoryViewController::~HistoryViewController()
{
    // The sheet calls back into this screen, so the link is cut in case the sheet outlives it.
    if (m_sheet)
        m_sheet->setDelegate(nullptr);
}

void HistoryViewController::viewDidLoad()
{
    const char* key = m_type == 1 ? "ReadRecord" : "HistoryRecord";
    // A day group's title takes precedence over the one chosen by type, so an older group of
    // either type shows only its day.
    if (m_subType == 1)
        key = "Yesterday";
    else if (m_subType == 2)
        key = "ThreeDaysAgo";
    setTitle(panels::text(key));
    if (m_subType == 0) {
        ui::navigationItemOf(*this).setRightBarButtonItem(platform::makeRef<ui::BarButtonItem>(
            panels::text("Clear"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { showClearRecentsAlert(); }));
    }
    loadHistory();
}

void HistoryViewController::loadHistory()
{
    auto agent = HistoryAgent::standardHistoryAgent();
    // An item must match both numbers to be kept: a screen of type 0 and sub-type 1 takes only
    // items with class type 0 and time type 1. If the agent returns nothing, the list is left
    // empty.
    const auto all = m_type == 1 ? agent->readModeItems() : agent->generalItems();
    m_items.clear();
    if (all) {
        for (const auto& item : *all) {
            if (item->classType() == m_type && item->timeType() == m_subType)
                m_items.push_back(item);
        }
    }
    tableView()->reloadData();
}

void HistoryViewController::showClearRecentsAlert()
{
    // An earlier sheet is about to be replaced and must not report to this screen any more.
    if (m_sheet)
        m_sheet->setDelegate(nullptr);
    // The clearing button's text is the same in every language.
    m_sheet = platform::makeRef<ui::ActionSheet>(QString(), this, panels::text("Cancel"), QString::fromUtf8("清空历史记录"));
    m_sheet->showInView(view());
}

void HistoryViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet&, int index)
{
    // Index 0 is the clearing button; any other index, such as that of "Cancel", leaves the
    // history alone.
    if (index != 0)
        return;
    HistoryAgent::standardHistoryAgent()->clear();
    m_items.clear();
    tableView()->reloadData();
}

int HistoryViewController::numberOfRowsInSection(ui::TableView&, int section)
{
    // The group rows appear on today's screen only, so the groups do not nest further.
    if (section == 0)
        return m_subType == 0 ? 2 : 0;
    return section == 1 ? int(m_items.size()) : 0;
}

platform::RefPtr<ui::TableViewCell> HistoryViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    if (path.section == 0) {
        auto cell = table.dequeueReusableCellWithIdentifier(QStringLiteral("Group"));
        if (!cell)
            cell = platform::makeRef<ui::TableViewCell>(ui::TableViewCellStyle::Default, QStringLiteral("Group"));
        cell->textLabel()->setText(panels::text(path.row == 0 ? "ThreeDaysAgo" : "Yesterday"));
        cell->imageView()->setImage(panels::image("bookmark_folder.png"));
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        cell->setShowsReorderControl(false);
        // The tag carries the row to didSelectRowAtIndexPath(): 0 is the older group, 1 is
        // yesterday.
        cell->setTag(path.row);
        return cell;
    }
    platform::RefPtr<RecipeTableViewCell> cell(dynamic_cast<RecipeTableViewCell*>(table.dequeueReusableCellWithIdentifier(QStringLiteral("Recipe")).get()));
    if (!cell)
        cell = platform::makeRef<RecipeTableViewCell>();
    const HistoryEntry& item = *m_items[size_t(path.row)];
    cell->setTag(int(item.tag()));
    cell->nameLabel()->setText(item.title());
    cell->overviewLabel()->setText(item.url());
    cell->prepTimeLabel()->setText(m_subType == 0 ? panels::text("Today") : QString());
    // The default picture goes to the cell alone, and the history entry keeps its missing icon.
    cell->setImage(item.icon() ? item.icon() : panels::image(panels::kDefaultIcon));
    return cell;
}

void HistoryViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    if (path.section == 0) {
        auto older = platform::makeRef<HistoryViewController>(m_type);
        ui::TableViewCell* cell = table.cellForRowAtIndexPath(path);
        // Tag 1 gives sub-type 1, anything else gives 2. It is set before the push because
        // viewDidLoad() picks the title and the items by it.
        older->setSubType(cell && cell->tag() == 1 ? 1 : 2);
        if (navigationController())
            navigationController()->pushViewController(older, true);
        return;
    }
    if (path.row < int(m_items.size()))
        openItemAndClosePanel(m_items[size_t(path.row)]->url());
}
