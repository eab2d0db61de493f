/*
 * Hands a freshly built table to the base controller as its view and serves that table as data
 * source and delegate until destruction. loadView wires the two together and the destructor undoes
 * it. The first viewWillAppear fills the table; m_appeared sends later ones to the selection
 * branch instead.
 */
#include "platform/ui/controls/TableViewController.h"

#include "platform/ui/Screen.h"

namespace ui {

TableViewController::TableViewController(TableViewStyle style)
    : m_style(style)
{
}

TableViewController::~TableViewController()
{
    if (isViewLoaded()) {
        // The table may outlive its controller (held by a superview).
        tableView()->setDataSource(nullptr);
        tableView()->setDelegate(nullptr);
    }
}

TableView* TableViewController::tableView()
{
    // The cast is unchecked, so an override of loadView must still set a TableView.
    return static_cast<TableView*>(view());
}

void TableViewController::loadView()
{
    auto table = makeRef<TableView>(Screen::mainScreen().applicationFrame(), m_style);
    table->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    table->setDataSource(this);
    table->setDelegate(this);
    setView(table);
}

void TableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    TableView* table = tableView();
    if (!m_appeared) {
        m_appeared = true;
        table->reloadData();
    } else if (m_clearsSelection) {
        if (auto selected = table->indexPathForSelectedRow())
            table->deselectRowAtIndexPath(*selected, animated);
    }
}

void TableViewController::setEditing(bool editing, Animated animated)
{
    m_editing = editing;
    tableView()->setEditing(editing, animated);
}

} // namespace ui
