/*
 * Runs the form that creates a folder, or renames and moves one, and saves it on leaving rather
 * than by a button. viewDidLoad copies the setters' values into m_form, the name stays in the text
 * field until save reads it, and a folder chosen in the pushed picker goes straight into the form.
 * viewWillDisappear tells going back from opening the picker by looking for the screen in the
 * navigation stack.
 */
#include "browserdata/panels/AddEditFolderController.h"

#include "browserdata/panels/PanelLook.h"
#include "platform/ui/controls/NavigationController.h"

#include <algorithm>

AddEditFolderController::AddEditFolderController()
    : ui::TableViewController(ui::TableViewStyle::Grouped)
{
    setContentSizeForViewInPopover(panels::kPopoverSize);
}

AddEditFolderController::~AddEditFolderController()
{
    // The field may outlive the screen, so it must not keep pointing to it as its delegate.
    if (m_nameTextField)
        m_nameTextField->setDelegate(nullptr);
}

void AddEditFolderController::viewDidLoad()
{
    // Type, name and location are copied now; setting them later does not change what the form
    // saves.
    m_form.emplace(m_type, m_strFolderName, m_strFolderLocation);
    setTitle(panels::text(m_type == 1 ? "EditFolder" : "CreateFolder"));
}

void AddEditFolderController::viewDidAppear(bool animated)
{
    ui::TableViewController::viewDidAppear(animated);
    if (m_nameTextField && !m_nameTextField->isFirstResponder())
        m_nameTextField->becomeFirstResponder();
}

void AddEditFolderController::viewWillDisappear(bool animated)
{
    ui::TableViewController::viewWillDisappear(animated);
    // Gone from the stack: the user went back. A pushed picker keeps it there.
    ui::NavigationController* navigation = navigationController();
    if (!navigation)
        return;
    const auto& stack = navigation->viewControllers();
    // Relies on the screen having left the stack by the time this runs. The result is dropped, so
    // with an empty name going back saves nothing and shows no message.
    if (std::find(stack.begin(), stack.end(), this) == stack.end())
        save();
}

bool AddEditFolderController::save()
{
    if (!m_form)
        return false;
    // If the name row was never built, the name given at loading stands.
    if (m_nameTextField)
        m_form->name = m_nameTextField->text();
    return m_form->save();
}

QString AddEditFolderController::shownLocation() const
{
    // A picked folder wins over the starting one; a null newLocation means that nothing has been
    // picked.
    return folderLocationText(m_form && !m_form->newLocation.isNull() ? m_form->newLocation : m_strFolderLocation);
}

platform::RefPtr<ui::TableViewCell> AddEditFolderController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    auto cell = platform::makeRef<ui::TableViewCell>(ui::TableViewCellStyle::Default, QString());
    if (path.section == 1) {
        cell->textLabel()->setText(shownLocation());
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        m_locationCell = cell;
        return cell;
    }
    // Built once and moved into later cells, so a reload does not undo what was typed.
    if (!m_nameTextField) {
        m_nameTextField = platform::makeRef<ui::TextField>();
        m_nameTextField->setPlaceholder(panels::text("Title"));
        m_nameTextField->setText(m_form->name);
        m_nameTextField->setReturnKeyType(ui::ReturnKeyType::Done);
        m_nameTextField->setAutocorrectionType(ui::TextAutocorrectionType::No);
        m_nameTextField->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
        m_nameTextField->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
        m_nameTextField->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
        m_nameTextField->setDelegate(this);
    }
    const ui::Rect bounds(0, 0, table.bounds().width() - 20, table.rowHeight());
    cell->setFrame(bounds);
    // In a table 540 wide the cell is 520 wide and the field 484, ending at 504.
    m_nameTextField->setFrame(ui::Rect(20, 0, bounds.width() - 36, bounds.height()));
    cell->contentView()->addSubview(m_nameTextField);
    if (view()->window())
        m_nameTextField->becomeFirstResponder();
    return cell;
}

std::optional<ui::IndexPath> AddEditFolderController::willSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    if (path.section == 0)
        return std::nullopt;
    return path;
}

void AddEditFolderController::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    if (path.section != 1 || !navigationController())
        return;
    auto picker = platform::makeRef<PickFolderController>();
    picker->delegate = this;
    // Reopening the picker starts at the folder chosen last time, even though it is not saved yet.
    picker->strLocation = !m_form->newLocation.isNull() ? m_form->newLocation : m_strFolderLocation;
    // An existing folder also hands over its old name, its old parent and the name as typed so
    // far, because a move is judged by the name the folder would then have. A new folder has no
    // old place, so these stay unset.
    if (m_type == 1) {
        picker->strFromFolderName = m_strFolderName;
        picker->strChangedFolderName = m_nameTextField ? m_nameTextField->text() : m_form->name;
        picker->strOriginLocation = m_strFolderLocation;
    }
    navigationController()->pushViewController(picker, true);
}

void AddEditFolderController::didSelectedFolder(const QString& path)
{
    // The form is updated first, since shownLocation reads the new folder from it for the label
    // below.
    m_form->didSelectFolder(path);
    if (navigationController())
        navigationController()->popViewControllerAnimated(true);
    if (m_locationCell)
        m_locationCell->textLabel()->setText(shownLocation());
}

bool AddEditFolderController::textFieldShouldChangeCharactersInRange(ui::TextField&, ui::TextRange range, const QString& text)
{
    // The inserted text is accepted or refused as a whole: pasting "a/b" changes nothing.
    return isFolderNameEditAllowed(range.location, text);
}

bool AddEditFolderController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return false;
}
