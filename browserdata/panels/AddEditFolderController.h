/*
 * Declares the folder form screen. Its owner sets the type, name and location before showing it,
 * and the view's loading turns them into the form that save works on. The screen serves as
 * delegate to both its name field and the folder picker.
 */
#pragma once
#include "browserdata/panels/BookmarkEditing.h"
#include "browserdata/panels/PickFolderController.h"
#include "platform/ui/controls/TableViewController.h"
#include "platform/ui/controls/TextField.h"

#include <optional>

// Name and parent of one folder: type 0 creates it, type 1 renames and moves
// it. What the screen holds is saved when the user goes back.
class AddEditFolderController : public ui::TableViewController, public ui::TextFieldDelegate,
                                public PickFolderControllerDelegate {
public:
    AddEditFolderController();
    ~AddEditFolderController() override;

    int type() const { return m_type; }
    // Takes effect if called before the view loads, as the form keeps its own copy from then on.
    void setType(int type) { m_type = type; }
    void setStrFolderLocation(const QString& path) { m_strFolderLocation = path; }
    void setStrFolderName(const QString& name) { m_strFolderName = name; }
    // Null until the view has loaded and a folder has been picked; a picked root gives "/", not
    // null.
    QString strNewFolderLocation() const { return m_form ? m_form->newLocation : QString(); }

    // False before loading, for an empty name, and when the form or the agent reports no change.
    bool save();
    void didSelectedFolder(const QString& path) override;
    ui::TextField* nameTextField() const { return m_nameTextField.get(); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int) override { return 1; }
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return false; }
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    bool textFieldShouldChangeCharactersInRange(ui::TextField&, ui::TextRange range, const QString& text) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

private:
    QString shownLocation() const;

    // Creating is the default, so setType is needed for editing.
    int m_type = 0;
    // The parent at opening, left untouched by the picker so that a move still knows where it
    // began.
    QString m_strFolderLocation;
    QString m_strFolderName;
    // Empty until viewDidLoad; building the name row and taking a picked folder depend on it.
    std::optional<FolderEditForm> m_form;
    platform::RefPtr<ui::TextField> m_nameTextField;
    platform::RefPtr<ui::TableViewCell> m_locationCell;
};
