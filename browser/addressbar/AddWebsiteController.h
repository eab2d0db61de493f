#pragma once
#include "platform/ui/controls/TableViewController.h"

// The two-row add-to chooser: bookmark, navigation page.
class AddWebsiteController : public ui::TableViewController {
public:
    AddWebsiteController();
    // Not in the constructor: loading the view takes a reference, which an
    // object not yet owned by anyone cannot give back safely.
    void viewDidLoad() override;
    int numberOfRowsInSection(ui::TableView&, int) override { return 2; }
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
};
