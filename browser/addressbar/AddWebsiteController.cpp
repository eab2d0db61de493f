/*
 * Fills the small popover that offers to add a page to the bookmarks or to the navigation page. It
 * supplies the rows only: AddressbarController::showAddTo makes itself the table's delegate and
 * acts on the chosen row.
 */
#include "browser/addressbar/AddWebsiteController.h"

#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/controls/TableViewCell.h"

AddWebsiteController::AddWebsiteController()
    : ui::TableViewController(ui::TableViewStyle::Plain)
{
    setContentSizeForViewInPopover(ui::Size(190, 88));
}

void AddWebsiteController::viewDidLoad()
{
    ui::TableViewController::viewDidLoad();
    // The chooser has a fixed size and just two rows, so it stays still under a drag.
    tableView()->setScrollEnabled(false);
    // Its rows are laid out at the size the popover shows, not the screen's.
    tableView()->setFrame(ui::Rect(ui::Point(), contentSizeForViewInPopover()));
}

platform::RefPtr<ui::TableViewCell> AddWebsiteController::cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    auto cell = platform::makeRef<ui::TableViewCell>(ui::TableViewCellStyle::Default, QStringLiteral("Cell"));
    // Row 0 must stay the bookmark row, because AddressbarController::didSelectRowAtIndexPath
    // sends Bookmark.add for row 0 and MyNavi.add otherwise.
    const bool bookmark = path.row == 0;
    cell->imageView()->setImage(ui::Image::imageNamed(bookmark ? QStringLiteral("toolbar/top_toolbar_add_list_bookmark.png")
                                                                : QStringLiteral("toolbar/top_toolbar_add_list_navigation.png")));
    cell->textLabel()->setText(LanguageImpl::localizedString(bookmark ? QStringLiteral("AddBookmark") : QStringLiteral("AddMyNavi")));
    return cell;
}
