/*
 * Animates a cell's numbered views to the frames its subclass gives for a layout state. Editing
 * picks state 1 or 0, and the delete confirmation picks state 2.
 */
#include "downloads/ui/DownloadListCell.h"

#include "platform/ui/ViewAnimation.h"

DownloadListCell::DownloadListCell(const QString& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier)
{
}

void DownloadListCell::layoutFor(int state)
{
    ui::ViewAnimation::begin(QString(), nullptr);
    ui::ViewAnimation::setDuration(0.3);
    for (const auto& [number, view] : numberedViews())
        view->setFrame(getViewFrame(number, state));
    // Runs inside the animation block, so view changes a subclass makes here can be animated too.
    afterLayout();
    ui::ViewAnimation::commit();
}

void DownloadListCell::setEditing(bool editing, ui::Animated animated)
{
    ui::TableViewCell::setEditing(editing, animated);
    layoutFor(editing ? 1 : 0);
}

void DownloadListCell::willTransitionToState(unsigned mask)
{
    ui::TableViewCell::willTransitionToState(mask);
    if (mask & ui::TableViewCellStateShowingDeleteConfirmationMask) {
        layoutFor(2);
    } else if (mask == ui::TableViewCellStateShowingEditControlMask) {
        // The watched view stands in its state 2 frame when the cell comes back from the delete
        // confirmation; otherwise no second layout is started.
        const auto [number, view] = watchedView();
        if (view->frame() == getViewFrame(number, 2))
            layoutFor(1);
    }
}
