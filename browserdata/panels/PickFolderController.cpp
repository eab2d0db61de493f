/*
 * Shows the folder tree as a flat, indented table from which one target folder is picked.
 * folderPickerRows() works out the rows once, when the view loads, and each row carries its own
 * path, depth, check mark and whether it may be chosen. A permitted tap passes the path to the
 * delegate.
 */
#include "browserdata/panels/PickFolderController.h"

#include "browserdata/panels/PanelLook.h"

// Gives the text for a folder path: "" and "/" become the translated root name, "/Work/News"
// becomes "Work/News", and a path without a leading slash is returned unchanged.
QString folderLocationText(const QString& path)
{
    if (path.isEmpty() || path == QLatin1String("/"))
        return panels::text("Bookmark");
    return path.startsWith(QLatin1Char('/')) ? path.mid(1) : path;
}

PickFolderController::PickFolderController()
    : ui::TableViewController(ui::TableViewStyle::Plain)
{
    setContentSizeForViewInPopover(panels::kPopoverSize);
}

void PickFolderController::viewDidLoad()
{
    setTitle(panels::text("SelectFolder"));
    // The four public strings are read only here, so they must be set before the view loads.
    m_folderArray = folderPickerRows(strLocation, strFromFolderName, strOriginLocation, strChangedFolderName);
    tableView()->reloadData();
}

platform::RefPtr<ui::TableViewCell> PickFolderController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    auto cell = table.dequeueReusableCellWithIdentifier(QStringLiteral("Folder"));
    if (!cell)
        cell = platform::makeRef<ui::TableViewCell>(ui::TableViewCellStyle::Default, QStringLiteral("Folder"));
    const FolderPickerRow& row = m_folderArray[size_t(path.row)];
    // A null text marks the root row, whose name is looked up in the current language. The test is
    // for null, so an empty but non-null text would be shown as it is.
    cell->textLabel()->setText(row.text.isNull() ? panels::text("Bookmark") : row.text);
    cell->textLabel()->setTextColor(row.enabled ? ui::blackColor() : ui::rgba(160, 160, 160));
    cell->imageView()->setImage(panels::image("bookmark_folder.png"));
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell->setIndentationWidth(20);
    cell->setIndentationLevel(row.level);
    cell->setAccessoryType(row.checked ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
    return cell;
}

int PickFolderController::indentationLevelForRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    return path.row < int(m_folderArray.size()) ? m_folderArray[size_t(path.row)].level : 0;
}

std::optional<ui::IndexPath> PickFolderController::willSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    // Returning no path refuses the selection, which is how greyed rows stay unselectable.
    if (path.row >= int(m_folderArray.size()) || !m_folderArray[size_t(path.row)].enabled)
        return std::nullopt;
    return path;
}

void PickFolderController::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    // Whether the row is enabled is not tested again here; that rests on
    // willSelectRowAtIndexPath().
    if (delegate && path.row < int(m_folderArray.size()))
        delegate->didSelectedFolder(m_folderArray[size_t(path.row)].path);
}
