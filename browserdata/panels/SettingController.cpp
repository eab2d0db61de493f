/*
 * Shows the settings popover when a bus message asks for it and serves as the data source and
 * delegate of its table. Cells come from a shared factory keyed by identifier and are filled
 * afresh from the settings agent, while changes made on the controls go to the static functions of
 * SettingActions. Choosing a row in the last two sections first closes the popover and then opens
 * the detail sheet or sends a bus message. Closing the popover flushes the agent, and so does the
 * destructor.
 */
#include "browserdata/panels/SettingController.h"

#include "browser/root/AppChrome.h"
#include "browser/root/VqViewController.h"
#include "browser/startup/RootViewController.h"
#include "browserdata/panels/PanelLook.h"
#include "browserdata/panels/SettingDetailController.h"
#include "browserdata/settings/SettingActions.h"
#include "foundation/bus/GlobalController.h"
#include "platform/ui/controls/NavigationController.h"
#include "platform/ui/controls/Slider.h"
#include "platform/ui/controls/Switch.h"

namespace {
const QString kName = QStringLiteral("Setting");
constexpr int kSliderTag = 100;
}

// Returns a recycled cell when the table has one and otherwise builds one whose style and
// accessory follow from the identifier. A recycled cell comes back with the text, values and
// actions of its last use, so callers must set all of these again. An identifier without a branch
// here, such as "Common", gets a plain default cell.
platform::RefPtr<ui::TableViewCell> settingcells::get(ui::TableView& table, const QString& identifier)
{
    if (auto cell = table.dequeueReusableCellWithIdentifier(identifier))
        return cell;
    // Only "RightLabel" uses the Value1 style, whose detail label shows the current option. The
    // style is fixed at construction, so it has to be chosen before the cell is made.
    const bool value = identifier == QLatin1String("RightLabel");
    auto cell = platform::makeRef<ui::TableViewCell>(value ? ui::TableViewCellStyle::Value1 : ui::TableViewCellStyle::Default, identifier);
    if (identifier == QLatin1String("Slider")) {
        // Callers cast the accessory view back to the control type by identifier alone, so
        // "Slider" must go on carrying a ui::Slider and "Switch" a ui::Switch.
        cell->setAccessoryView(platform::makeRef<ui::Slider>(ui::Rect(0, 0, 200, 26)));
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    } else if (identifier == QLatin1String("Switch")) {
        cell->setAccessoryView(platform::makeRef<ui::Switch>(ui::Rect(0, 0, 200, 26)));
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    } else if (identifier == QLatin1String("TextAtCenter")) {
        cell->textLabel()->setTextAlignment(ui::TextAlignment::Center);
    } else if (value) {
        cell->setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    }
    return cell;
}

void SettingController::registerControllerClass()
{
    // The bus gets a factory instead of an instance, so no controller is built at registration.
    GlobalController::registerControllerClass(kName, [] { return platform::RefPtr<IVqController>(new SettingController); });
}

SettingController::SettingController()
    : m_settingAgent(SettingAgent::standardSettingAgent())
{
}

SettingController::~SettingController()
{
    // Detaches the table and the popover, which hold this object as delegate and data source. With
    // no popover open this does nothing, which is why the flush follows separately.
    closePopover();
    // The settings manager writes "setting.ini" now.
    m_settingAgent->flush();
}

void SettingController::handleMessage(const CommandMessage& message)
{
    // A missing "showOrHide" counts as false, so only a message that carries true gets past this
    // test.
    if (message.command() != QLatin1String("Any.showHidePanel") || !message.get<bool>(QStringLiteral("showOrHide"), false))
        return;
    showPopover(message.get<ui::View*>(QStringLiteral("para"), nullptr));
}

// Builds the table and the popover anew for each showing, pointing at the anchor. An anchor that
// is null or not in a window is refused before an open popover is touched.
void SettingController::showPopover(ui::View* anchor)
{
    if (!anchor || !anchor->window())
        return;
    // The fields hold one popover and one table, so the previous pair is detached before they are
    // overwritten.
    closePopover();
    m_pointToView = anchor;
    m_table = platform::makeRef<ui::TableView>(ui::Rect(0, 0, 320, 400), ui::TableViewStyle::Grouped);
    m_table->setBackgroundColor(ui::whiteColor());
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    auto content = platform::makeRef<ui::ViewController>();
    content->setView(m_table);
    // The popover takes its size from the table, so the 320 x 400 above is the only place to
    // change it.
    content->setContentSizeForViewInPopover(m_table->bounds().size());
    m_popoverController = platform::makeRef<ui::PopoverController>(content);
    m_popoverController->setDelegate(this);
    m_popoverController->presentPopoverFromRect(anchor->bounds(), anchor, ui::PopoverArrowDirectionUp, true);
    m_table->reloadData();
    // The popover has just been put on screen, so the brightness view is raised again afterwards.
    // This is skipped when there is no bus instance.
    if (GlobalController::instance())
        AppChrome::bringBrightnessViewToFront();
}

// Takes the popover down and cuts its links to this object. The early return makes repeated calls
// harmless, and several paths rely on that: a new showing, a chosen row, the dismiss callback and
// the destructor.
void SettingController::closePopover()
{
    if (!m_popoverController)
        return;
    m_popoverController->dismissPopoverAnimated(false);
    m_popoverController->setDelegate(nullptr);
    m_popoverController = nullptr;
    // What the popover changed is on disk once it is gone.
    m_settingAgent->flush();
    if (m_table) {
        // The table may still be referenced by the view that showed it, so its pointers to this
        // object are cleared before our reference goes.
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
        m_table = nullptr;
    }
}

// Presents the same popover again at the anchor's present bounds, without animation. Table and
// delegate are kept, so this is not a close and nothing is flushed here. Without an open popover,
// or with the anchor out of its window, nothing happens.
void SettingController::sizeChanged()
{
    if (!m_popoverController || !m_pointToView || !m_pointToView->window())
        return;
    m_popoverController->dismissPopoverAnimated(false);
    m_popoverController->presentPopoverFromRect(m_pointToView->bounds(), m_pointToView.get(), ui::PopoverArrowDirectionUp, false);
    if (GlobalController::instance())
        AppChrome::bringBrightnessViewToFront();
}

void SettingController::popoverControllerDidDismissPopover(ui::PopoverController&)
{
    closePopover();
}

void SettingController::updateBasicSettings()
{
    SettingActions::updateBasicSettings();
}

int SettingController::numberOfRowsInSection(ui::TableView&, int section)
{
    // Row counts by section: brightness, three switches, two links and the update check. They must
    // agree with the four sections reported in the header and with the cell code, which indexes
    // its switch table by row without a range check.
    static const int rows[] = { 1, 3, 2, 1 };
    return section >= 0 && section < 4 ? rows[section] : 0;
}

platform::RefPtr<ui::TableViewCell> SettingController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    if (path.section == 0) {
        auto cell = settingcells::get(table, QStringLiteral("Slider"));
        cell->textLabel()->setText(panels::text("Brightness"));
        auto* slider = static_cast<ui::Slider*>(cell->accessoryView());
        slider->setTag(kSliderTag);
        // The slider's range ends at 0.3, so dragging it cannot report a lower value.
        slider->setMinimumValue(0.3);
        slider->setMaximumValue(1.0);
        // The stored brightness is converted to a slider position first; the two are not assumed
        // to share a scale.
        slider->setValue(SettingActions::sliderForBrightness(m_settingAgent->floatForkey(QStringLiteral("Brightness"))));
        // A recycled slider still has the action from its last use. Without this, each reload
        // would add another and one drag would run the handler several times.
        slider->removeAllActions();
        slider->addAction(ui::ControlEventValueChanged, [](ui::Control& sender, ui::Event*) {
            SettingActions::brightnessChanged(float(static_cast<ui::Slider&>(sender).value()));
        });
        return cell;
    }
    if (path.section == 1) {
        static const struct {
            const char* text;
            const char* key;
            int tag;
            // Each row brings its own handler, so a switch calls SettingActions and does not write
            // the agent directly as the detail screen's switches do.
            void (*changed)(bool);
        } rows[] = {
            { "NoFootmark", "NoFootmark", 102, &SettingActions::noFootmarkChanged },
            { "ScreenLocked", "ScreenLocked", 103, &SettingActions::screenLockedChanged },
            { "PageTurn", "ShowPageTurnBtn", 104, &SettingActions::pageTurnChanged },
        };
        const auto& row = rows[path.row];
        auto cell = settingcells::get(table, QStringLiteral("Switch"));
        cell->textLabel()->setText(panels::text(row.text));
        auto* control = static_cast<ui::Switch*>(cell->accessoryView());
        control->setTag(row.tag);
        control->setOn(m_settingAgent->boolForKey(QString::fromLatin1(row.key)));
        control->removeAllActions();
        control->addAction(ui::ControlEventValueChanged, [changed = row.changed](ui::Control& sender, ui::Event*) {
            changed(static_cast<ui::Switch&>(sender).isOn());
        });
        return cell;
    }
    auto cell = settingcells::get(table, QStringLiteral("TextAtCenter"));
    // Section 3 has the single update row. In section 2, row 0 opens the detailed settings and row
    // 1 the downloads, the same split that didSelectRowAtIndexPath makes.
    const char* key = path.section == 3 ? "CheckUpdate" : (path.row == 0 ? "SystemSetting" : "FileDownload");
    cell->textLabel()->setText(panels::text(key));
    return cell;
}

void SettingController::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath path)
{
    // The rows of sections 0 and 1 are worked through their slider and switches, so choosing the
    // row itself does nothing and leaves the popover open.
    if (path.section < 2)
        return;
    // Keeps this object alive to the end of the method, even if closing the popover or a message
    // handler drops the last other reference.
    platform::RefPtr<SettingController> keep(this);
    closePopover();
    GlobalController* bus = GlobalController::instance();
    if (path.section == 2 && path.row == 0) {
        presentDetail();
    } else if (path.section == 2 && bus) {
        auto message = CommandMessage::make(QStringLiteral("Any.showHidePanel"));
        message->set(QStringLiteral("showOrHide"), true);
        bus->postMessage(message, QStringLiteral("Download"));
    } else if (bus) {
        bus->sendMessage(CommandMessage::make(QStringLiteral("Upgrade.Manual")), QStringLiteral("Upgrade"));
    }
}

void SettingController::presentDetail()
{
    ui::ViewController* root = rootViewController();
    // The popover is already closed by now, so without a root controller the choice ends here with
    // nothing shown.
    if (!root)
        return;
    auto detail = platform::makeRef<SettingDetailController>();
    detail->setDelegate(this);
    // The sheet turns with the screen only as the rotation lock allows.
    auto sheet = platform::makeRef<VqNavigationController>(detail);
    sheet->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    root->presentModalViewController(sheet, true);
    if (GlobalController::instance())
        AppChrome::bringBrightnessViewToFront();
}
