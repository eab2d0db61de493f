#pragma once
#include "platform/ui/ViewController.h"
#include "platform/ui/controls/TableView.h"

namespace ui {

// A controller whose view is a table it serves as data source and delegate.
// The table loads on first appearance; the selection is cleared each time the
// controller appears again.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);
    ~TableViewController() override;

    TableViewStyle tableStyle() const { return m_style; }
    TableView* tableView();
    bool clearsSelectionOnViewWillAppear() const { return m_clearsSelection; }
    void setClearsSelectionOnViewWillAppear(bool on) { m_clearsSelection = on; }

    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, Animated animated = Animated::No);

    void loadView() override;
    void viewWillAppear(bool animated) override;

    int numberOfRowsInSection(TableView&, int) override { return 0; }
    RefPtr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath) override { return nullptr; }

private:
    TableViewStyle m_style;
    bool m_clearsSelection = true;
    bool m_editing = false;
    bool m_appeared = false;
};

} // namespace ui
