#pragma once
#include "platform/ui/controls/TableViewCell.h"

#include <utility>
#include <vector>

namespace ui { class ImageView; class Label; }

// What the two download cells share: numbered views that take fixed frames
// per layout state (0 normal, 1 edit control, other: delete confirmation),
// moved in a 0.3 s animation when editing or the delete confirmation changes.
class DownloadListCell : public ui::TableViewCell {
public:
    explicit DownloadListCell(const QString& reuseIdentifier);

    // The zero rectangle for a view number the cell does not have.
    virtual ui::Rect getViewFrame(int view, int state) const = 0;

    void setEditing(bool editing, ui::Animated animated = ui::Animated::No) override;
    void willTransitionToState(unsigned mask) override;
    void setSelected(bool selected, ui::Animated animated = ui::Animated::No) override { ui::TableViewCell::setSelected(selected, animated); }

protected:
    // The views by number, and the one whose frame tells that the cell comes
    // back from the delete confirmation.
    virtual std::vector<std::pair<int, ui::View*>> numberedViews() const = 0;
    virtual std::pair<int, ui::View*> watchedView() const = 0;
    virtual void afterLayout() { }

private:
    void layoutFor(int state);
};
