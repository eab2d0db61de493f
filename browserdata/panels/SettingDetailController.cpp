/*
 * Runs the detailed settings table and the option tables pushed from it, all through one set of
 * data source and delegate methods. A call for the screen's own table is answered by section and
 * row from two constant tables, and a call for another table by its tag. Choosing a value row
 * pushes an option table, whose choice is stored through SettingActions and then copied back into
 * the root row. Clearing rows ask for confirmation first and act only when the alert answers.
 */
#include "browserdata/panels/SettingDetailController.h"

#include "browserdata/panels/PanelLook.h"
#include "browserdata/settings/SettingActions.h"
#include "platform/ui/controls/NavigationController.h"
#include "platform/ui/controls/NavigationItem.h"
#include "platform/ui/controls/Switch.h"

namespace {

// Looks up each key in the given order, so a position in the result is the position in the list,
// which the option and clearing rows rely on.
QStringList texts(std::initializer_list<const char*> keys)
{
    QStringList out;
    for (const char* key : keys)
        out << panels::text(key);
    return out;
}

// The switch rows of the root table: section, row, text, key, tag.
struct SwitchRow {
    // A position may stand in only one of the two tables, since switch rows are searched first and
    // would hide a value row at the same place.
    int section, row;
    const char* text;
    const char* key;
    int tag;
};
// The positions missing here are filled by kValueRows. In section 0, for example, rows 1 and 2 are
// switches and rows 0 and 3 are value rows, which makes the four rows reported for that section.
constexpr SwitchRow kSwitchRows[] = {
    { 0, 1, "ShowGIFAnimation", "EnableGIF", 101 },
    { 0, 2, "LinkUnderline", "ShowLinkUnderline", 102 },
    { 1, 0, "Preread", "PrereadMode", 104 },
    { 1, 2, "RecoverWindow", "StartupOpenPage", 106 },
    { 2, 0, "NewTaskPrompt", "DownloadNewTaskTip", 107 },
    { 2, 1, "TaskFinishedPrompt", "DownloadFinishTip", 108 },
};

// The value rows: section, row, text, option table tag.
struct ValueRow {
    int section, row;
    const char* text;
    // Becomes the tag of the pushed table, so a new value row also needs a case in
    // numberOfRowsInSection and cellForSecondaryTable.
    int tag;
};
constexpr ValueRow kValueRows[] = {
    { 0, 0, "LinkOpenMode", 100 },
    { 0, 3, "QuickPanelPosition", 103 },
    { 1, 1, "FormSave", 105 },
    { 2, 2, "ParallelTaskCount", 109 },
};

// The clearing rows by section and row, as indices of the clearing actions.
int clearingIndex(ui::IndexPath path)
{
    // Numbers the clearing rows through across two sections: section 3 gives 0 to 2 and section 4
    // gives 3 and 4, so section 4, row 1 is 3 + 1 = 4, the "LoadDefault" entry. Other positions
    // give -1.
    if (path.section == 3 && path.row < 3)
        return path.row;
    if (path.section == 4 && path.row < 2)
        return 3 + path.row;
    return -1;
}

} // namespace

SettingDetailController::SettingDetailController()
    : ui::TableViewController(ui::TableViewStyle::Grouped)
    , m_settingAgent(SettingAgent::standardSettingAgent())
{
    m_sectionHeaderStringArray = texts({ "PageSetting", "AdvancedSetting", "DownloadSetting", "ClearSetting" });
    // The entry added before "HelpSetting" holds the place of section 4, so that the help title
    // lands on index 5. The length of this list is also the section count.
    m_sectionHeaderStringArray << QString() << panels::text("HelpSetting");
    m_linkOpenModeStringArray = texts({ "OpenInCurWin", "FollowPage", "OpenInNewWin", "OpenInBackWin" });
    m_quickPanelStringArray = texts({ "RightSide", "LeftSide" });
    m_formSaveModeStringArray = texts({ "PromptToSave", "AutomaticSave", "DoNotSave" });
    // The order is that of clearingIndex, and the same index is later handed to runClearingRow, so
    // entries cannot be moved here alone.
    m_otherSettingStringArray = texts({ "CleanHistory", "CleanCookie", "CleanFormData", "CleanCache", "LoadDefault" });
}

SettingDetailController::~SettingDetailController()
{
    // The alert and the option table can outlive this screen through other references, so their
    // pointers back to it are cleared.
    if (m_alert)
        m_alert->setDelegate(nullptr);
    if (m_optionTable) {
        m_optionTable->setDataSource(nullptr);
        m_optionTable->setDelegate(nullptr);
    }
}

void SettingDetailController::viewDidLoad()
{
    setTitle(panels::text("SystemSetting"));
    ui::navigationItemOf(*this).setRightBarButtonItem(platform::makeRef<ui::BarButtonItem>(
        panels::text("Complete"), ui::BarButtonItemStyle::Bordered, [this](ui::BarButtonItem&) { dismissSheet(); }));
}

void SettingDetailController::dismissSheet()
{
    // Dismissing may release the sheet and this screen with it. Both are held until the call has
    // returned.
    platform::RefPtr<SettingDetailController> keep(this);
    // The form sheet is the navigation controller around this screen.
    ui::ViewController* sheet = navigationController() ? static_cast<ui::ViewController*>(navigationController()) : this;
    platform::RefPtr<ui::ViewController> keepSheet(sheet);
    sheet->dismissModalViewControllerAnimated(true);
}

void SettingDetailController::updateDetailSettings()
{
    SettingActions::updateDetailSettings();
}

void SettingDetailController::onSettingChanged()
{
    updateDetailSettings();
    tableView()->reloadData();
}

QString SettingDetailController::optionText(int tag) const
{
    // The task count is shown as it comes, while the other tags yield a key that still has to be
    // looked up in the current language.
    if (tag == 109)
        return SettingActions::optionValueKey(tag);
    return LanguageImpl::localizedString(SettingActions::optionValueKey(tag));
}

int SettingDetailController::numberOfSectionsInTableView(ui::TableView& table)
{
    return isRoot(table) ? int(m_sectionHeaderStringArray.size()) : 1;
}

int SettingDetailController::numberOfRowsInSection(ui::TableView& table, int section)
{
    if (isRoot(table)) {
        // Rows of the six root sections. Each count covers the switch, value and clearing rows
        // placed in that section, so a row added to one of the tables needs its count raised here.
        static const int rows[] = { 4, 3, 3, 3, 2, 2 };
        return section >= 0 && section < 6 ? rows[section] : 0;
    }
    switch (table.tag()) {
    case 100: return int(m_linkOpenModeStringArray.size());
    case 103: return int(m_quickPanelStringArray.size());
    case 105: return int(m_formSaveModeStringArray.size());
    // The choices are the numbers 1 to 6, made from the row index, so there is no text list to
    // take a size from.
    case 109: return 6;
    }
    return 0;
}

QString SettingDetailController::titleForHeaderInSection(ui::TableView& table, int section)
{
    if (!isRoot(table) || section < 0 || section >= m_sectionHeaderStringArray.size())
        return QString();
    return m_sectionHeaderStringArray[section];
}

platform::RefPtr<ui::TableViewCell> SettingDetailController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    return isRoot(table) ? cellForRootTableRow(table, path) : cellForSecondaryTable(table, path);
}

platform::RefPtr<ui::TableViewCell> SettingDetailController::cellForRootTableRow(ui::TableView& table, ui::IndexPath path)
{
    // Tries switch rows, then value rows, and treats what is left as a centred text row. The
    // identifier passed to the factory decides which accessory or label the code may use
    // afterwards.
    for (const SwitchRow& row : kSwitchRows) {
        if (row.section != path.section || row.row != path.row)
            continue;
        auto cell = settingcells::get(table, QStringLiteral("Switch"));
        cell->textLabel()->setText(panels::text(row.text));
        auto* control = static_cast<ui::Switch*>(cell->accessoryView());
        control->setTag(row.tag);
        const QString key = QString::fromLatin1(row.key);
        control->setOn(m_settingAgent->boolForKey(key));
        // The recycled switch would otherwise keep writing the key of the row it served before.
        control->removeAllActions();
        // Captures the agent by reference count and the key by value, so the action does not
        // depend on this screen still existing.
        control->addAction(ui::ControlEventValueChanged, [agent = m_settingAgent, key](ui::Control& sender, ui::Event*) {
            agent->setBool(static_cast<ui::Switch&>(sender).isOn(), key);
        });
        return cell;
    }
    for (const ValueRow& row : kValueRows) {
        if (row.section != path.section || row.row != path.row)
            continue;
        auto cell = settingcells::get(table, QStringLiteral("RightLabel"));
        cell->textLabel()->setText(panels::text(row.text));
        cell->detailTextLabel()->setText(optionText(row.tag));
        return cell;
    }
    auto cell = settingcells::get(table, QStringLiteral("TextAtCenter"));
    if (const int index = clearingIndex(path); index >= 0)
        cell->textLabel()->setText(m_otherSettingStringArray[index]);
    else
        cell->textLabel()->setText(panels::text(path.row == 0 ? "Help" : "Feedback"));
    return cell;
}

void SettingDetailController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    if (isRoot(table))
        didSelectRootTableRow(path);
    else
        didSelectSecondaryTable(table, path);
}

void SettingDetailController::didSelectRootTableRow(ui::IndexPath path)
{
    // Value rows and clearing rows return as soon as they are handled. A switch row matches none
    // of the tests and is left to its switch.
    for (const ValueRow& row : kValueRows) {
        if (row.section == path.section && row.row == path.row) {
            pushOptionTable(row.tag, panels::text(row.text));
            return;
        }
    }
    if (const int index = clearingIndex(path); index >= 0) {
        confirmClearing(index);
        return;
    }
    if (path.section == 5) {
        // The sheet goes first so that help is not opened underneath it. No member is used after
        // this call.
        dismissSheet();
        SettingActions::openHelp();
    }
}

void SettingDetailController::pushOptionTable(int tag, const QString& title)
{
    // Only one option table is tracked, so the former one stops calling this screen before the
    // field is overwritten.
    if (m_optionTable) {
        m_optionTable->setDataSource(nullptr);
        m_optionTable->setDelegate(nullptr);
    }
    auto options = platform::makeRef<ui::TableViewController>(ui::TableViewStyle::Grouped);
    options->setTitle(title);
    m_optionTable = options->tableView();
    // The tag is in place before the data source is set, because the callbacks choose their answer
    // by it.
    m_optionTable->setTag(tag);
    m_optionTable->setDataSource(this);
    m_optionTable->setDelegate(this);
    if (navigationController())
        navigationController()->pushViewController(options, true);
}

platform::RefPtr<ui::TableViewCell> SettingDetailController::cellForSecondaryTable(ui::TableView& table, ui::IndexPath path)
{
    auto cell = settingcells::get(table, QStringLiteral("Common"));
    // No row has index -1, so a table with an unknown tag shows no checkmark.
    int current = -1;
    QString text;
    switch (table.tag()) {
    case 100:
        text = m_linkOpenModeStringArray.value(path.row);
        current = m_settingAgent->getOpenLinkType();
        break;
    case 103:
        text = m_quickPanelStringArray.value(path.row);
        current = m_settingAgent->getQuickPanelType();
        break;
    case 105:
        text = m_formSaveModeStringArray.value(path.row);
        current = m_settingAgent->getFormSaveType();
        break;
    case 109:
        text = QString::number(path.row + 1);
        // The count is stored starting from 1 and rows start from 0: a stored 3 marks row 2, whose
        // text is "3".
        current = int(m_settingAgent->integerForKey(QStringLiteral("DownloadTaskCount"))) - 1;
        break;
    }
    cell->textLabel()->setText(text);
    // Set in both cases, since a recycled cell may still show a checkmark from an earlier row.
    cell->setAccessoryType(path.row == current ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
    return cell;
}

void SettingDetailController::didSelectSecondaryTable(ui::TableView& table, ui::IndexPath path)
{
    // A refused choice leaves both tables as they are.
    if (!SettingActions::chooseOption(table.tag(), path.row))
        return;
    // The root row reads the new option before the option table closes.
    for (const ValueRow& row : kValueRows) {
        if (row.tag != table.tag())
            continue;
        // The root table may have no cell for this position at the moment. That is no loss,
        // because cellForRootTableRow reads the option again when it builds one.
        if (ui::TableViewCell* cell = tableView()->cellForRowAtIndexPath(ui::IndexPath { row.section, row.row }))
            cell->detailTextLabel()->setText(optionText(row.tag));
    }
    // Moves the checkmark to the new choice.
    table.reloadData();
}

void SettingDetailController::confirmClearing(int index)
{
    // An alert that is being replaced must not answer for the row stored below.
    if (m_alert)
        m_alert->setDelegate(nullptr);
    const QString& rowText = m_otherSettingStringArray[index];
    m_alertRow = index;
    const QString format = panels::text("AreYouSure");
    // The row's name is inserted only if the translated text has a place for it; otherwise the
    // text is used unchanged. The name also serves as the confirming button's title.
    m_alert = platform::makeRef<ui::AlertView>(QString(), format.contains(QLatin1String("%1")) ? format.arg(rowText) : format, this,
                                                panels::text("Cancel"), QStringList { rowText });
    m_alert->show();
    tableView()->reloadData();
}

void SettingDetailController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    // Answers from an alert other than the current one are dropped.
    if (&alert != m_alert.get())
        return;
    const int row = m_alertRow;
    // The row is taken out before anything runs, so a second answer from the same alert finds -1
    // and does nothing.
    m_alertRow = -1;
    // Index 1 is the confirming button, the only one added besides Cancel.
    if (index != 1 || row < 0)
        return;
    platform::RefPtr<SettingDetailController> keep(this);
    // The confirmed row's own action, whatever the message holds.
    // The defaults reach the quick panel and the popover's shell there.
    SettingActions::runClearingRow(row, [this] { tableView()->reloadData(); });
    // Loading the defaults can change values shown in this table, so its rows are read again.
    tableView()->reloadData();
}
