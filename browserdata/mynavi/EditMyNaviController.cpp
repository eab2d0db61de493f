/*
 * Runs the form that adds or edits a navigation entry. The table builds the two text fields on
 * demand, and edits in them decide whether Save is enabled. Saving takes the field texts, sends
 * them through an open own-engine page and closes the form on a positive result. For type 0 a
 * second section leads to the position picker, which reports the chosen slot back here. The edit
 * type also settles how the form is closed, as a popover or as a modal sheet.
 */
#include "browserdata/mynavi/EditMyNaviController.h"
#include "browserdata/mynavi/MyNaviAgent.h"

#include "browser/pages/IWebViewAgent.h"
#include "browser/pages/PageManager.h"
#include "browserdata/panels/BookmarkEditing.h"
#include "browserdata/panels/PanelLook.h"
#include "platform/ui/controls/NavigationController.h"
#include "platform/ui/controls/NavigationItem.h"
#include "webview/view/VqWebView.h"

#include <algorithm>

EditMyNaviController::EditMyNaviController(int editType)
    : ui::TableViewController(ui::TableViewStyle::Grouped)
    , m_editType(editType)
{
    if (m_editType == 0)
        setContentSizeForViewInPopover(panels::kPopoverSize);
}

EditMyNaviController::~EditMyNaviController()
{
    // The fields are reference counted and may outlive this controller, so their pointer back to
    // it is cleared here.
    for (ui::TextField* field : { m_titleTextField.get(), m_urlTextField.get() }) {
        if (field)
            field->setDelegate(nullptr);
    }
}

void EditMyNaviController::viewDidLoad()
{
    setTitle(panels::text(m_editType == 2 ? "EditMyNavi" : "AddMyNavi"));
    ui::NavigationItem& item = ui::navigationItemOf(*this);
    m_saveButton = platform::makeRef<ui::BarButtonItem>(panels::text("Save"), ui::BarButtonItemStyle::Done,
                                                        [this](ui::BarButtonItem&) { saveClick(); });
    // Stays disabled until updateSaveState() finds a title and a plausible address.
    m_saveButton->setEnabled(false);
    item.setRightBarButtonItem(m_saveButton);
    item.setLeftBarButtonItem(platform::makeRef<ui::BarButtonItem>(panels::text("Cancel"), ui::BarButtonItemStyle::Bordered,
                                                                   [this](ui::BarButtonItem&) { cancelClick(); }));
    // Just a starting value, used when saving type 0; didSelectMyNavi() replaces it. If the engine
    // gives no snapshot in time, the slot is worked out from a default NaviSnapshot.
    m_posToAddNavi = MyNaviAgent::defaultPosToAddNavi();
}

// Typing in the field runs updateSaveState(), so Save follows the text as it changes. The address
// variant also turns off automatic capitals and asks for the URL keyboard.
platform::RefPtr<ui::TextField> EditMyNaviController::makeField(const QString& placeholder, const QString& text, bool address)
{
    auto field = platform::makeRef<ui::TextField>();
    field->setPlaceholder(placeholder);
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    field->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    field->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    if (address) {
        field->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
        field->setKeyboardType(ui::KeyboardType::URL);
    }
    field->setText(text);
    field->setDelegate(this);
    field->addAction(ui::ControlEventEditingChanged, [this](ui::Control&, ui::Event*) { updateSaveState(); });
    return field;
}

platform::RefPtr<ui::TableViewCell> EditMyNaviController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    // Section 1 exists for type 0 alone, so this branch is the position row.
    if (path.section == 1) {
        auto cell = table.dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
        if (!cell)
            cell = platform::makeRef<ui::TableViewCell>(ui::TableViewCellStyle::Default, QStringLiteral("Cell"));
        cell->textLabel()->setText(strLocation.isEmpty() ? panels::text("NaviPosition") : strLocation);
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
        updateSaveState();
        return cell;
    }
    auto cell = platform::makeRef<ui::TableViewCell>(ui::TableViewCellStyle::Default, QStringLiteral("EditCell"));
    const bool titleRow = path.row == 0;
    platform::RefPtr<ui::TextField>& field = titleRow ? m_titleTextField : m_urlTextField;
    // The field is made once and kept in the member. When the table asks for the row again, the
    // new cell gets the same field, so typed text survives and curTitle or curUrl is not put back
    // over it.
    if (!field)
        field = titleRow ? makeField(panels::text("Title"), curTitle, false) : makeField(panels::text("Address"), curUrl, true);
    const double x = m_editType == 0 ? 20 : 35;
    const double inset = m_editType == 0 ? 36 : 66;
    // For a table 320 wide the bounds are 300 wide: a type 0 field starts at 20 and is 264 wide,
    // in the other types it starts at 35 and is 234 wide.
    const ui::Rect bounds(0, 0, table.bounds().width() - 20, table.rowHeight());
    cell->setFrame(bounds);
    field->setFrame(ui::Rect(x, 0, bounds.width() - inset, bounds.height()));
    cell->contentView()->addSubview(field);
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    if (titleRow)
        field->becomeFirstResponder();
    updateSaveState();
    return cell;
}

// Until a field has been built, the text handed in through curTitle or curUrl stands in for it, so
// the button can be right after the first row alone. Does nothing before viewDidLoad() has made
// the button.
void EditMyNaviController::updateSaveState()
{
    if (!m_saveButton)
        return;
    const QString title = m_titleTextField ? m_titleTextField->text() : curTitle;
    const QString url = m_urlTextField ? m_urlTextField->text() : curUrl;
    m_saveButton->setEnabled(!title.isEmpty() && !url.isEmpty() && isLikelyUrl(url));
}

void EditMyNaviController::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    if (path.section != 1 || !navigationController())
        return;
    auto picker = platform::makeRef<PickNaviPositionController>();
    picker->delegate = this;
    navigationController()->pushViewController(picker, true);
}

// The slot is just remembered here; nothing is written until Save.
void EditMyNaviController::didSelectMyNavi(int slot)
{
    if (navigationController())
        navigationController()->popViewControllerAnimated(true);
    m_posToAddNavi = slot;
}

// The current page is taken when its view type is 1 and its view really is a VqWebView; otherwise
// the first open one serves. The answer can be null, which callers must check.
VqWebView* EditMyNaviController::writer()
{
    PageManager* pages = PageManager::current();
    IWebViewAgent* page = pages ? pages->currentPage() : nullptr;
    if (page && page->viewType() == 1)
        if (auto* view = dynamic_cast<VqWebView*>(page->webView()))
            return view;
    // Another own-engine page holds the same model.
    const std::vector<VqWebView*>& open = VqWebView::webViewList();
    return open.empty() ? nullptr : open.front();
}

// Save is disabled first, so a second tap cannot send the same entry again. When the form stays
// open, the button comes back the next time updateSaveState() runs with valid text, for example
// after an edit.
void EditMyNaviController::saveClick()
{
    if (m_saveButton)
        m_saveButton->setEnabled(false);
    const QString title = m_titleTextField ? m_titleTextField->text() : curTitle;
    const QString url = m_urlTextField ? m_urlTextField->text() : curUrl;
    VqWebView* view = writer();
    // Without an own-engine page nothing can be written: the entry stays
    // in the form.
    if (!view)
        return;
    // Below 0 means the address is refused as a repeat, and an alert is shown; 0 leaves the form
    // open without a message; above 0 closes it. The starting 0 therefore counts as not saved if
    // the call leaves the result alone.
    int8_t result = 0;
    if (m_editType == 0)
        view->addQuickVisitMyNaviAt(m_posToAddNavi, url, title, true, &result);
    else
        view->updateMyNaviAt(curPos, url, title, &result);
    view->refreshMyNavi();
    if (result < 0) {
        // Held in a member so that the alert outlives this call.
        m_alert = platform::makeRef<ui::AlertView>(QString(), panels::text("RepeatedURL"), nullptr, QString(),
            QStringList { panels::text("OK") });
        m_alert->show();
        return;
    }
    if (result == 0)
        return;
    close();
}

void EditMyNaviController::close()
{
    if (m_editType != 0) {
        // Asked of the sheet, the request goes to its presenter.
        if (navigationController())
            navigationController()->dismissModalViewControllerAnimated(true);
        return;
    }
    // The member is cleared before the dismissal, so a nested or later call finds null and does
    // not dismiss twice. The local reference keeps the popover alive while it is being dismissed.
    if (ui::PopoverController* popover = std::exchange(m_popoverController, nullptr)) {
        platform::RefPtr<ui::PopoverController> keep(popover);
        popover->dismissPopoverAnimated(true);
    }
}

void EditMyNaviController::cancelClick()
{
    if (m_editType != 0) {
        close();
        return;
    }
    ui::PopoverController* popover = std::exchange(m_popoverController, nullptr);
    if (!popover)
        return;
    // This reference is needed through the delegate call below: MyNaviController drops its own
    // reference there, which could otherwise destroy the popover while it is still in use.
    platform::RefPtr<ui::PopoverController> keep(popover);
    popover->dismissPopoverAnimated(true);
    // A dismissal from code is not reported by itself.
    if (ui::PopoverControllerDelegate* delegate = popover->delegate())
        delegate->popoverControllerDidDismissPopover(*popover);
}

bool EditMyNaviController::textFieldShouldReturn(ui::TextField& field)
{
    // Return puts the keyboard away; it does not save.
    field.resignFirstResponder();
    return false;
}
