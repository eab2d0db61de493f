#pragma once
#include "browserdata/agents/BookmarkEntry.h"
#include "platform/ui/controls/TableViewController.h"

#include <optional>
#include <vector>

class PickNaviPositionDelegate {
public:
    virtual ~PickNaviPositionDelegate() = default;
    virtual void didSelectMyNavi(int slot) = 0;
};

// The ten slots, each "%2d  " and its entry's title (grey "NaviIsNull" for
// an empty slot); the chosen slot goes to the form. The slots are read once,
// when the view loads.
class PickNaviPositionController : public ui::TableViewController {
public:
    PickNaviPositionController();

    PickNaviPositionDelegate* delegate = nullptr;
    // The rows' items (tests set them before the view loads).
    std::vector<platform::RefPtr<BookmarkEntry>> naviArray;

    // The label of a row.
    static QString rowText(int row, const BookmarkEntry* item);

    void viewDidLoad() override;
    int numberOfRowsInSection(ui::TableView&, int) override { return 10; }
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return false; }
    void didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;

private:
    std::optional<int> m_lastRow;
};
