/*
 * Declares the detail screen, which acts as data source and delegate for its own table and for the
 * option tables it pushes. Each table callback first asks isRoot and then goes to the root or the
 * secondary variant of the method. The string lists are filled once in the constructor and read by
 * row index afterwards.
 */
#pragma once
#include "browserdata/panels/SettingController.h"
#include "platform/ui/controls/AlertView.h"
#include "platform/ui/controls/TableViewController.h"

#include <QStringList>

// The detailed settings in a form sheet: page, advanced and download
// preferences, the clearing rows, the defaults and help. The option tables
// it pushes are served by this screen too, told apart by their tag.
class SettingDetailController : public ui::TableViewController, public ui::AlertViewDelegate, public SettingDetailDelegate {
public:
    SettingDetailController();
    ~SettingDetailController() override;

    void setDelegate(SettingDetailDelegate* delegate) { m_delegate = delegate; }
    void updateDetailSettings();
    // Runs the detail update and then reloads the root table, so that its switches and values are
    // read from the agent again.
    void onSettingChanged() override;

    // The option table on top, if one is shown.
    ui::TableView* optionTable() const { return m_optionTable.get(); }
    ui::AlertView* alert() const { return m_alert.get(); }

    void viewDidLoad() override;
    int numberOfSectionsInTableView(ui::TableView& table) override;
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    QString titleForHeaderInSection(ui::TableView& table, int section) override;
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return false; }
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

private:
    void dismissSheet();
    // Compares addresses, so only this screen's own table counts as root, whatever tag a table
    // carries. The cast is there because tableView() is called from a const method.
    bool isRoot(const ui::TableView& table) const { return &table == const_cast<SettingDetailController*>(this)->tableView(); }
    platform::RefPtr<ui::TableViewCell> cellForRootTableRow(ui::TableView& table, ui::IndexPath path);
    void didSelectRootTableRow(ui::IndexPath path);
    platform::RefPtr<ui::TableViewCell> cellForSecondaryTable(ui::TableView& table, ui::IndexPath path);
    void didSelectSecondaryTable(ui::TableView& table, ui::IndexPath path);
    void pushOptionTable(int tag, const QString& title);
    void confirmClearing(int index);
    QString optionText(int tag) const;

    platform::RefPtr<SettingAgent> m_settingAgent;
    // One title per root section. Its size is the section count and must match the six row counts
    // in numberOfRowsInSection.
    QStringList m_sectionHeaderStringArray;
    // This list and the next two are indexed by option row, and the same row index is what
    // chooseOption receives and the checkmark is compared with.
    QStringList m_linkOpenModeStringArray;
    QStringList m_quickPanelStringArray;
    QStringList m_formSaveModeStringArray;
    QStringList m_otherSettingStringArray;
    SettingDetailDelegate* m_delegate = nullptr;
    // Shared with the controller that was pushed for it, which is why its data source and delegate
    // are cleared before this reference is replaced or given up.
    platform::RefPtr<ui::TableView> m_optionTable;
    platform::RefPtr<ui::AlertView> m_alert;
    // Index of the clearing row that waits for the alert's answer, or -1 when none does.
    int m_alertRow = -1;
};
