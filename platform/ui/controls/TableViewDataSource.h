#pragma once
#include <QString>

#include "platform/core/RefPtr.h"
#include "platform/ui/controls/IndexPath.h"
#include "platform/ui/controls/TableViewCell.h"

namespace ui {

class TableView;

// Where a table's sections, rows and cells come from, and who applies edits.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView&, int section) = 0;
    // Usually dequeued from the table by the cell's reuse identifier.
    virtual platform::RefPtr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath path) = 0;
    // Empty: no header or footer title.
    virtual QString titleForHeaderInSection(TableView&, int section) { return {}; }
    virtual QString titleForFooterInSection(TableView&, int section) { return {}; }
    virtual bool canEditRowAtIndexPath(TableView&, IndexPath) { return true; }
    virtual bool canMoveRowAtIndexPath(TableView&, IndexPath) { return false; }
    // The tablet offered swipe-to-delete and the delete confirmation only to
    // data sources that commit edits: answer true where commitEditingStyle is
    // implemented.
    virtual bool commitsEditing() const { return false; }
    virtual void commitEditingStyle(TableView&, TableViewCellEditingStyle, IndexPath) { }
    virtual void moveRowAtIndexPath(TableView&, IndexPath from, IndexPath to) { }
};

} // namespace ui
