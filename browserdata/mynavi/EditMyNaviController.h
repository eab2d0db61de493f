#pragma once
#include "browserdata/mynavi/PickNaviPositionController.h"
#include "platform/ui/controls/AlertView.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/controls/PopoverController.h"
#include "platform/ui/controls/TableViewController.h"
#include "platform/ui/controls/TextField.h"

class IVqContextMenuWriter;
class VqWebView;

// The form of one navigation slot: type 0 adds the current page (in a
// popover, into the slot the position row picks), 1 fills an empty slot and
// 2 edits a slot (both in a modal sheet). Save writes through an open
// own-engine page; a site already in a slot keeps the form open.
class EditMyNaviController : public ui::TableViewController, public ui::TextFieldDelegate, public PickNaviPositionDelegate {
public:
    explicit EditMyNaviController(int editType = 0);
    ~EditMyNaviController() override;

    int editType() const { return m_editType; }
    QString curTitle, curUrl, strLocation;
    int curPos = 0;
    int posToAddNavi() const { return m_posToAddNavi; }
    void setPopoverController(ui::PopoverController* popover) { m_popoverController = popover; }

    void saveClick();
    void cancelClick();
    void updateSaveState();
    void didSelectMyNavi(int slot) override;

    ui::TextField* titleTextField() const { return m_titleTextField.get(); }
    ui::TextField* urlTextField() const { return m_urlTextField.get(); }
    ui::BarButtonItem* saveButton() const { return m_saveButton.get(); }
    ui::AlertView* alert() const { return m_alert.get(); }

    void viewDidLoad() override;
    int numberOfSectionsInTableView(ui::TableView&) override { return m_editType == 0 ? 2 : 1; }
    int numberOfRowsInSection(ui::TableView&, int section) override { return section == 0 ? 2 : 1; }
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return false; }
    void didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    // The page the form writes through: the current page when it is an
    // own-engine one, else any open own-engine page; null when none is open.
    static VqWebView* writer();

private:
    platform::RefPtr<ui::TextField> makeField(const QString& placeholder, const QString& text, bool address);
    void close();

    int m_editType;
    int m_posToAddNavi = 9;
    platform::RefPtr<ui::TextField> m_titleTextField;
    platform::RefPtr<ui::TextField> m_urlTextField;
    platform::RefPtr<ui::BarButtonItem> m_saveButton;
    platform::RefPtr<ui::AlertView> m_alert;
    ui::PopoverController* m_popoverController = nullptr;
};
