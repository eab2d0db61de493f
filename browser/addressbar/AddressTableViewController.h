#pragma once
#include "platform/ui/controls/TableViewController.h"

// The suggestions under the address field, in the order the completion
// agent gives them; "www." stands in for empty text or no result.
class AddressTableViewController : public ui::TableViewController {
public:
    AddressTableViewController();

    void inputURL(const QString& text);
    int numberOfRowsInSection(ui::TableView&, int) override;
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
};
