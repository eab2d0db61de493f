#pragma once
#include "platform/ui/controls/TableViewController.h"

// The two-row add-to chooser: bookmark, navigation page.
class AddWebsiteController : public ui::TableViewController {
public:
    AddWebsiteController();
    int numberOfRowsInSection(ui::TableView&, int) override { return 2; }
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
};
