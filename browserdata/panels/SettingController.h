/*
 * Declares the popover controller, the callback interface between the settings screens and the
 * cell factory they share. The controller takes messages from the bus and is also the delegate of
 * its popover, the data source and delegate of its table and the listener of the detail sheet.
 * Popover and table are created and dropped together, so both accessors return null while nothing
 * is shown.
 */
#pragma once
#include "browserdata/settings/SettingAgent.h"
#include "foundation/bus/IVqController.h"
#include "platform/ui/controls/PopoverController.h"
#include "platform/ui/controls/TableView.h"

class SettingDetailController;

class SettingDetailDelegate {
public:
    virtual ~SettingDetailDelegate() = default;
    // Implemented by the popover controller and by the detail screen, each of which answers by
    // running its own update function of SettingActions.
    virtual void onSettingChanged() = 0;
};

// The settings popover on the command bus ("Setting"): brightness, private
// browsing, rotation lock and page-turn buttons, and the ways to the
// detailed screen, the downloads and the update check.
class SettingController : public IVqController, public ui::PopoverControllerDelegate, public ui::TableViewDataSource,
                          public ui::TableViewDelegate, public SettingDetailDelegate {
public:
    static void registerControllerClass();

    SettingController();
    ~SettingController() override;
    void handleMessage(const CommandMessage& message) override;
    void sizeChanged() override;

    void updateBasicSettings();
    void onSettingChanged() override { updateBasicSettings(); }
    ui::PopoverController* popover() const { return m_popoverController.get(); }
    ui::TableView* table() const { return m_table.get(); }

    // Must match the four entries of the row table in numberOfRowsInSection.
    int numberOfSectionsInTableView(ui::TableView&) override { return 4; }
    int numberOfRowsInSection(ui::TableView&, int section) override;
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return false; }
    void didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    bool popoverControllerShouldDismissPopover(ui::PopoverController&) override { return true; }
    void popoverControllerDidDismissPopover(ui::PopoverController&) override;

private:
    void showPopover(ui::View* anchor);
    void closePopover();
    void presentDetail();

    platform::RefPtr<ui::PopoverController> m_popoverController;
    platform::RefPtr<ui::TableView> m_table;
    // Fetched once in the constructor and used for reading values into cells and for flushing.
    platform::RefPtr<SettingAgent> m_settingAgent;
    // The view the popover points at. It is replaced at each showing and not reset on closing, and
    // sizeChanged looks at it only while a popover is open.
    platform::RefPtr<ui::View> m_pointToView;
};

// The cells both settings screens share, by their identifiers.
namespace settingcells {
platform::RefPtr<ui::TableViewCell> get(ui::TableView& table, const QString& identifier);
}
