#pragma once
#include "browserdata/agents/HistoryAgent.h"
#include "platform/ui/controls/ActionSheet.h"
#include "platform/ui/controls/TableViewController.h"

// The history of one day class: today's screen also offers the yesterday
// and older groups and the "Clear" button.
class HistoryViewController : public ui::TableViewController, public ui::ActionSheetDelegate {
public:
    // Type 0 ordinary visits, 1 pages read in the reader.
    explicit HistoryViewController(int type = 0);
    ~HistoryViewController() override;

    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    // 0 today, 1 yesterday, 2 older.
    int subType() const { return m_subType; }
    void setSubType(int subType) { m_subType = subType; }

    void loadHistory();
    void showClearRecentsAlert();
    ui::ActionSheet* clearSheet() const { return m_sheet.get(); }
    const HistoryItemList& items() const { return m_items; }

    void viewDidLoad() override;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet&, int index) override;

    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return false; }
    void didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;

private:
    int m_type;
    int m_subType = 0;
    HistoryItemList m_items;
    platform::RefPtr<ui::ActionSheet> m_sheet;
};
