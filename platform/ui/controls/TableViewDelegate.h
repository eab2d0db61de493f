#pragma once
#include <QString>
#include <optional>

#include "platform/ui/controls/IndexPath.h"
#include "platform/ui/controls/ScrollViewDelegate.h"
#include "platform/ui/controls/TableViewCell.h"

namespace ui {

class TableView;

// What a table asks and tells about geometry, selection and editing; it also
// hears the scrolling of the table.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual double heightForRowAtIndexPath(TableView& table, IndexPath path);
    virtual double heightForHeaderInSection(TableView& table, int section);
    virtual double heightForFooterInSection(TableView& table, int section);
    // Null: the title (if any) is shown.
    virtual View* viewForHeaderInSection(TableView&, int section) { return nullptr; }
    virtual View* viewForFooterInSection(TableView&, int section) { return nullptr; }
    virtual void willDisplayCell(TableView&, TableViewCell&, IndexPath) { }

    // Returns the row to select instead, or none to refuse.
    virtual std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, IndexPath path) { return path; }
    virtual void didSelectRowAtIndexPath(TableView&, IndexPath) { }
    virtual std::optional<IndexPath> willDeselectRowAtIndexPath(TableView&, IndexPath path) { return path; }
    virtual void didDeselectRowAtIndexPath(TableView&, IndexPath) { }
    virtual void accessoryButtonTappedForRowWithIndexPath(TableView&, IndexPath) { }

    virtual TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, IndexPath)
    {
        return TableViewCellEditingStyle::Delete;
    }
    virtual QString titleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, IndexPath)
    {
        return QStringLiteral("Delete");
    }
    virtual bool shouldIndentWhileEditingRowAtIndexPath(TableView&, IndexPath) { return true; }
    virtual int indentationLevelForRowAtIndexPath(TableView&, IndexPath) { return 0; }
    // Swipe-to-delete begins and ends.
    virtual void willBeginEditingRowAtIndexPath(TableView&, IndexPath) { }
    virtual void didEndEditingRowAtIndexPath(TableView&, IndexPath) { }
    virtual IndexPath targetIndexPathForMove(TableView&, IndexPath from, IndexPath proposed) { return proposed; }
};

} // namespace ui
