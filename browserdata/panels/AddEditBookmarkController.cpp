/*
 * Runs the form for one bookmark, from loading its values to handing the saved entry to the
 * delegate. Setters fill plain members first; viewDidLoad copies them into m_form, which from then
 * on holds the live title, address and folder. Edits in the text fields and a folder chosen in the
 * pushed picker both end in updateSaveState, which reads the fields back into the form and lets it
 * decide whether the save button is enabled. saveClick stores through the form, tells the delegate
 * and, for edit type 0, closes the popover.
 */
#include "browserdata/panels/AddEditBookmarkController.h"

#include "browserdata/panels/PanelLook.h"
#include "platform/ui/controls/NavigationController.h"
#include "platform/ui/controls/NavigationItem.h"

AddEditBookmarkController::AddEditBookmarkController(int editType)
    : ui::TableViewController(ui::TableViewStyle::Grouped)
    , m_editType(editType)
{
    setContentSizeForViewInPopover(panels::kPopoverSize);
}

AddEditBookmarkController::~AddEditBookmarkController()
{
    // The fields are reference counted and may outlive the screen, so their pointer back to it is
    // cleared. A field is null if its row was never built.
    for (ui::TextField* field : { m_titleTextField.get(), m_urlTextField.get() }) {
        if (field)
            field->setDelegate(nullptr);
    }
}

void AddEditBookmarkController::setStrLocation(const QString& location)
{
    // Before the view loads the value waits here for the form; afterwards the form's copy is the
    // one that gets shown and saved.
    m_strLocation = location;
    if (m_form)
        m_form->location = location;
}

QString AddEditBookmarkController::strLocation() const
{
    return m_form ? m_form->location : m_strLocation;
}

platform::RefPtr<BookmarkEntry> AddEditBookmarkController::bookmarkItem() const
{
    // Once the form exists its item is the one to ask for, since a save that started without an
    // item creates one there.
    return m_form ? m_form->item() : m_bookmarkItem;
}

// The form takes its item and location here, so both must be set before the view loads; a later
// setBookmarkItem does not reach it.
void AddEditBookmarkController::viewDidLoad()
{
    // The location the bookmark was in is taken now.
    m_form.emplace(m_editType, m_bookmarkItem, m_strLocation);
    setTitle(panels::text(m_editType == 2 ? "EditBookmark" : "AddBookmark"));
    ui::NavigationItem& item = ui::navigationItemOf(*this);
    m_saveButton = platform::makeRef<ui::BarButtonItem>(panels::text("Save"), ui::BarButtonItemStyle::Done,
                                                        [this](ui::BarButtonItem&) { saveClick(); });
    // Disabled until updateSaveState finds the form fit to save. For edit type 2 building the rows
    // does not run that check, so the button waits for a first edit or a folder choice.
    m_saveButton->setEnabled(false);
    item.setRightBarButtonItem(m_saveButton);
    if (m_editType == 0) {
        item.setLeftBarButtonItem(platform::makeRef<ui::BarButtonItem>(panels::text("Cancel"), ui::BarButtonItemStyle::Bordered,
                                                                       [this](ui::BarButtonItem&) { cancelClick(); }));
    }
}

void AddEditBookmarkController::viewDidAppear(bool animated)
{
    ui::TableViewController::viewDidAppear(animated);
    // The rows may be built before the screen reaches the window.
    if (m_titleTextField && !m_titleTextField->isFirstResponder())
        m_titleTextField->becomeFirstResponder();
}

platform::RefPtr<ui::TextField> AddEditBookmarkController::makeField(const QString& placeholder, const QString& text)
{
    auto field = platform::makeRef<ui::TextField>();
    field->setPlaceholder(placeholder);
    field->setAutocorrectionType(ui::TextAutocorrectionType::No);
    field->setReturnKeyType(ui::ReturnKeyType::Done);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    field->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    field->setText(text);
    field->setDelegate(this);
    // Runs on each change of the text, so the button follows the typing rather than the end of
    // editing.
    field->addAction(ui::ControlEventEditingChanged, [this](ui::Control&, ui::Event*) { updateSaveState(); });
    return field;
}

// Cells are made anew on each call, but the two text fields live in members and are moved into the
// new cell. Typed text therefore survives a rebuild of the rows.
platform::RefPtr<ui::TableViewCell> AddEditBookmarkController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    auto cell = platform::makeRef<ui::TableViewCell>(ui::TableViewCellStyle::Default, QString());
    if (path.section == 1) {
        cell->textLabel()->setText(folderLocationText(m_form->location));
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        m_locationCell = cell;
    } else {
        const bool titleRow = path.row == 0;
        platform::RefPtr<ui::TextField>& field = titleRow ? m_titleTextField : m_urlTextField;
        if (!field) {
            field = titleRow ? makeField(panels::text("Title"), m_form->title) : makeField(panels::text("Address"), m_form->url);
            if (!titleRow) {
                field->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
                field->setKeyboardType(ui::KeyboardType::URL);
                // The current page's address is not the user's to change.
                const bool editable = m_editType != 0;
                field->setEnabled(editable);
                field->setTextColor(editable ? ui::blackColor() : ui::rgba(128, 128, 128));
            }
        }
        // In a table 320 wide the cell is 300 wide and the field 264, running from 20 to 284 and
        // leaving 16 free at the right.
        const ui::Rect bounds(0, 0, table.bounds().width() - 20, table.rowHeight());
        cell->setFrame(bounds);
        field->setFrame(ui::Rect(20, 0, bounds.width() - 36, bounds.height()));
        cell->contentView()->addSubview(field);
        if (!titleRow)
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        // Without a window the focus is left to viewDidAppear.
        if (titleRow && view()->window())
            field->becomeFirstResponder();
    }
    if (m_editType != 2)
        updateSaveState();
    return cell;
}

void AddEditBookmarkController::readFields()
{
    // A field whose row is not built yet is passed over, so the form keeps the value it was loaded
    // with instead of losing it.
    if (m_titleTextField)
        m_form->title = m_titleTextField->text();
    if (m_urlTextField)
        m_form->url = m_urlTextField->text();
}

void AddEditBookmarkController::updateSaveState()
{
    if (!m_form || !m_saveButton)
        return;
    readFields();
    m_saveButton->setEnabled(m_form->canSave());
}

bool AddEditBookmarkController::save()
{
    if (!m_form)
        return false;
    // The fields are read once more so that the form stores what is on the screen now.
    readFields();
    return m_form->save();
}

void AddEditBookmarkController::saveClick()
{
    if (!save())
        return;
    // Keeps a second tap from storing the same content again; the next edit runs the check anew.
    m_saveButton->setEnabled(false);
    // The delegate or the closing popover may drop the last outside reference to this screen, and
    // members are still read after the delegate call.
    platform::RefPtr<AddEditBookmarkController> keep(this);
    if (m_delegate && m_form->item())
        m_delegate->itemDidSaved(*m_form->item(), *this);
    if (m_editType == 0)
        closePopover();
}

void AddEditBookmarkController::cancelClick()
{
    closePopover();
}

void AddEditBookmarkController::closePopover()
{
    ui::PopoverController* popover = m_popoverController;
    if (!popover)
        return;
    // Cleared before anything is called, so a nested call to closePopover returns at the null
    // check above.
    m_popoverController = nullptr;
    // The popover's delegate may release it while handling the dismissal, so a reference is held
    // until the end of this method.
    platform::RefPtr<ui::PopoverController> keep(popover);
    popover->dismissPopoverAnimated(true);
    if (ui::PopoverControllerDelegate* delegate = popover->delegate())
        delegate->popoverControllerDidDismissPopover(*popover);
}

std::optional<ui::IndexPath> AddEditBookmarkController::willSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    // Returning nothing refuses the selection: the two field rows can't be selected, while the
    // folder row can.
    if (path.section == 0)
        return std::nullopt;
    return path;
}

void AddEditBookmarkController::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    if (path.section != 1 || !navigationController())
        return;
    // The picker starts at the form's current folder, which may be an earlier choice not yet
    // saved, and answers through didSelectedFolder.
    auto picker = platform::makeRef<PickFolderController>();
    picker->delegate = this;
    picker->strLocation = m_form->location;
    navigationController()->pushViewController(picker, true);
}

void AddEditBookmarkController::didSelectedFolder(const QString& path)
{
    m_form->location = path;
    if (navigationController())
        navigationController()->popViewControllerAnimated(true);
    // The visible cell is relabelled directly, so the table needs no reload for the new folder.
    if (m_locationCell)
        m_locationCell->textLabel()->setText(folderLocationText(m_form->location));
    updateSaveState();
}

bool AddEditBookmarkController::textFieldShouldReturn(ui::TextField& field)
{
    // The return key just puts the keyboard away; saving is left to the button.
    field.resignFirstResponder();
    return false;
}
