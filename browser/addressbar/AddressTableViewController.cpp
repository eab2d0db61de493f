/*
 * Feeds the suggestion table straight from the completion agent and keeps no rows of its own. Text
 * goes in through inputURL; the row count, titles, addresses and icons are then read back from the
 * agent by index, so the table has to be reloaded after a query.
 */
#include "browser/addressbar/AddressTableViewController.h"

#include "browser/data/IAddressCompletion.h"
#include "platform/ui/controls/TableView.h"

AddressTableViewController::AddressTableViewController()
    : ui::TableViewController(ui::TableViewStyle::Plain)
{
    if (IAddressCompletion* agent = IAddressCompletion::standard())
        agent->inputURL(QStringLiteral("www."));
}

void AddressTableViewController::inputURL(const QString& text)
{
    if (IAddressCompletion* agent = IAddressCompletion::standard()) {
        agent->inputURL(text.isEmpty() ? QStringLiteral("www.") : text);
        if (agent->resultCount() == 0)
            agent->inputURL(QStringLiteral("www."));
    }
    tableView()->reloadData();
}

int AddressTableViewController::numberOfRowsInSection(ui::TableView&, int)
{
    IAddressCompletion* agent = IAddressCompletion::standard();
    return agent ? agent->resultCount() : 0;
}

platform::RefPtr<ui::TableViewCell> AddressTableViewController::cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    IAddressCompletion* agent = IAddressCompletion::standard();
    if (!agent)
        return nullptr;
    platform::RefPtr<ui::Image> icon = agent->iconAtIndex(path.row);
    if (!icon)
        icon = ui::Image::imageNamed(QStringLiteral("tabbar/top_tab_favicon_home.png"));
    return IAddressCompletion::makeCell(agent->titleAtIndex(path.row), agent->urlAtIndex(path.row), icon);
}
