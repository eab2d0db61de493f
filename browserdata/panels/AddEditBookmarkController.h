/*
 * Declares the bookmark form screen and the delegate that hears of its saves. An owner constructs
 * the screen with an edit type, sets the item, location, popover and delegate, and then shows it;
 * loading the view creates the form on which the later calls work. The screen is also the delegate
 * of its own text fields and of the folder picker, so their events come back to it.
 */
#pragma once
#include "browserdata/panels/BookmarkEditing.h"
#include "browserdata/panels/PickFolderController.h"
#include "platform/ui/controls/BarButtonItem.h"
#include "platform/ui/controls/PopoverController.h"
#include "platform/ui/controls/TableViewController.h"
#include "platform/ui/controls/TextField.h"

#include <optional>

// Needed ahead of the class because the delegate's method takes the screen as an argument.
class AddEditBookmarkController;

class AddEditBookmarkControllerDelegate {
public:
    virtual ~AddEditBookmarkControllerDelegate() = default;
    // Called after a successful save, with the form's item. For edit type 0 the popover is still
    // open at this point.
    virtual void itemDidSaved(BookmarkEntry& item, AddEditBookmarkController& screen) = 0;
};

// Title, address and folder of one bookmark. Edit type 0 adds the current
// page in a popover of its own, 1 makes a new bookmark, 2 edits one.
class AddEditBookmarkController : public ui::TableViewController, public ui::TextFieldDelegate,
                                  public PickFolderControllerDelegate {
public:
    // The type is fixed for the screen's life and decides the title, the cancel button, whether
    // the address can be edited and how the form saves.
    explicit AddEditBookmarkController(int editType);
    ~AddEditBookmarkController() override;

    int editType() const { return m_editType; }
    void setStrLocation(const QString& location);
    QString strLocation() const;
    // Has to be called before the view loads, when the form takes the item over.
    void setBookmarkItem(platform::RefPtr<BookmarkEntry> item) { m_bookmarkItem = std::move(item); }
    platform::RefPtr<BookmarkEntry> bookmarkItem() const;
    void setPopoverController(ui::PopoverController* popover) { m_popoverController = popover; }
    void setDelegate(AddEditBookmarkControllerDelegate* delegate) { m_delegate = delegate; }
    bool isSaved() const { return m_form && m_form->isSaved(); }

    // Returns false before the view has loaded or when the form's save fails. It does not consult
    // canSave, which controls the button alone.
    bool save();
    void saveClick();
    void cancelClick();
    void updateSaveState();
    void didSelectedFolder(const QString& path) override;

    ui::TextField* titleTextField() const { return m_titleTextField.get(); }
    ui::TextField* urlTextField() const { return m_urlTextField.get(); }
    ui::BarButtonItem* saveButton() const { return m_saveButton.get(); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int numberOfRowsInSection(ui::TableView&, int section) override { return section == 0 ? 2 : 1; }
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    bool canEditRowAtIndexPath(ui::TableView&, ui::IndexPath) override { return false; }
    std::optional<ui::IndexPath> willSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

private:
    platform::RefPtr<ui::TextField> makeField(const QString& placeholder, const QString& text);
    void closePopover();
    void readFields();

    int m_editType;
    QString m_strLocation;
    platform::RefPtr<BookmarkEntry> m_bookmarkItem;
    // Empty until viewDidLoad. The code that builds rows or takes a picked folder uses it
    // unchecked, so it must not run earlier.
    std::optional<BookmarkEditForm> m_form;
    platform::RefPtr<ui::TextField> m_titleTextField;
    platform::RefPtr<ui::TextField> m_urlTextField;
    platform::RefPtr<ui::BarButtonItem> m_saveButton;
    // The folder row's latest cell, kept so that its label can change in place.
    platform::RefPtr<ui::TableViewCell> m_locationCell;
    // Not owned: whoever sets it keeps the popover alive. closePopover resets it to null.
    ui::PopoverController* m_popoverController = nullptr;
    // Not owned either, and may be null; it has to stay valid while the screen can still save.
    AddEditBookmarkControllerDelegate* m_delegate = nullptr;
};
