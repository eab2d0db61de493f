/*
 * Applies a changed preference to the running browser and stores it through SettingAgent.
 * Immediate effects travel two ways: dimming and rotation go to the registered ISettingShell,
 * while footmark, page turning and quick panel changes go out as command messages on the global
 * bus. The two update functions read the stored values back and send them along the same ways,
 * which is how restored defaults reach the screen after runClearingRow. The shell pointer is
 * shared by these functions and may be null; its effect is then skipped, but the value is still
 * stored.
 */
#include "browserdata/settings/SettingActions.h"

#include "browserdata/settings/SettingAgent.h"
#include "browserdata/settings/UserDataClearing.h"
#include "foundation/bus/GlobalController.h"

#include <array>

namespace {
// Not owned, and used as a raw pointer, so a shell must be unregistered with setShell(nullptr)
// before it is destroyed.
ISettingShell* s_shell = nullptr;

// The position is the index that runClearingRow receives, and the strings must equal the keys
// UserDataClearing::run compares, or run returns false.
const std::array<QString, 5> kClearingRows {
    QStringLiteral("CleanHistory"), QStringLiteral("CleanCookie"), QStringLiteral("CleanFormData"),
    QStringLiteral("CleanCache"), QStringLiteral("LoadDefault"),
};
// In these option tables the position is the stored value: chooseOption saves the row number and
// optionValueKey uses it as an index. Reordering entries would change what an already saved
// preference shows.
const std::array<const char*, 4> kLinkOptions {"OpenInCurWin", "FollowPage", "OpenInNewWin", "OpenInBackWin"};
const std::array<const char*, 2> kQuickPanelOptions {"RightSide", "LeftSide"};
const std::array<const char*, 3> kFormSaveOptions {"PromptToSave", "AutomaticSave", "DoNotSave"};

// Without a bus the message is dropped, so callers need no check of their own.
void post(const MessagePtr& message, const char* target = nullptr)
{
    GlobalController* bus = GlobalController::instance();
    if (!bus)
        return;
    if (target)
        bus->postMessage(message, QString::fromLatin1(target));
    else
        bus->postMessage(message);
}

void postQuickPanelSide(bool left)
{
    post(CommandMessage::make(left ? QStringLiteral("QuickPanel.Left") : QStringLiteral("QuickPanel.Right")), "QuickPanel");
}

void postPageTurn(bool on)
{
    auto message = CommandMessage::make(QStringLiteral("Any.showHidePanel"));
    message->set(QStringLiteral("showOrHide"), on);
    post(message, "PageTurn");
}

void broadcastNoFootmark(bool on)
{
    auto message = CommandMessage::make(QStringLiteral("Global.NoFootmark"));
    message->set(QStringLiteral("enable"), on);
    post(message);
}

// A stored number outside the table, such as 4 with the four link options, gives a null string
// instead of reading past the array.
template<size_t N>
QString optionAt(const std::array<const char*, N>& options, int index)
{
    return index >= 0 && index < int(N) ? QString::fromLatin1(options[size_t(index)]) : QString();
}
} // namespace

void SettingActions::setShell(ISettingShell* shell)
{
    s_shell = shell;
}

// Slider 0.3 gives opacity 0.7, and sliderForBrightness(0.7) leads back to 0.3. Neither direction
// clamps its input.
float SettingActions::brightnessForSlider(float sliderValue)
{
    return 1.0f - sliderValue;
}

float SettingActions::sliderForBrightness(float brightness)
{
    return 1.0f - brightness;
}

// What is stored is the opacity, not the slider position, so updateBasicSettings can hand it to
// the shell unconverted.
void SettingActions::brightnessChanged(float sliderValue)
{
    const float brightness = brightnessForSlider(sliderValue);
    if (s_shell)
        s_shell->setAppBrightness(brightness);
    SettingAgent::standardSettingAgent()->setFloat(brightness, QStringLiteral("Brightness"));
}

void SettingActions::noFootmarkChanged(bool on)
{
    broadcastNoFootmark(on);
    SettingAgent::standardSettingAgent()->setBool(on, QStringLiteral("NoFootmark"));
}

void SettingActions::screenLockedChanged(bool on)
{
    SettingAgent::standardSettingAgent()->setBool(on, QStringLiteral("ScreenLocked"));
    // Locked means no rotation, so the flag is inverted for the shell here and in
    // updateBasicSettings, while the store keeps the switch's own sense.
    if (s_shell)
        s_shell->setCanRotate(!on);
}

void SettingActions::pageTurnChanged(bool on)
{
    postPageTurn(on);
    SettingAgent::standardSettingAgent()->setBool(on, QStringLiteral("ShowPageTurnBtn"));
}

void SettingActions::updateBasicSettings()
{
    auto agent = SettingAgent::standardSettingAgent();
    if (s_shell)
        s_shell->setAppBrightness(agent->floatForkey(QStringLiteral("Brightness")));
    broadcastNoFootmark(agent->boolForKey(QStringLiteral("NoFootmark")));
    if (s_shell)
        s_shell->setCanRotate(!agent->boolForKey(QStringLiteral("ScreenLocked")));
    postPageTurn(agent->boolForKey(QStringLiteral("ShowPageTurnBtn")));
}

void SettingActions::updateDetailSettings()
{
    // Any nonzero stored type counts as left, matching row 1, "LeftSide", in kQuickPanelOptions.
    postQuickPanelSide(SettingAgent::standardSettingAgent()->getQuickPanelType() != 0);
}

bool SettingActions::chooseOption(int tag, int row)
{
    auto agent = SettingAgent::standardSettingAgent();
    switch (tag) {
    case 100:
        if (row < 0 || row >= int(kLinkOptions.size()))
            return false;
        agent->setOpenLinkType(row);
        return true;
    case 103:
        if (row < 0 || row >= int(kQuickPanelOptions.size()))
            return false;
        agent->setQuickPanelType(row);
        postQuickPanelSide(row == 1);
        return true;
    case 105:
        if (row < 0 || row >= int(kFormSaveOptions.size()))
            return false;
        agent->setFormSaveType(row);
        return true;
    case 109:
        // Six rows stored as counts: row 0 saves 1 and row 5 saves 6. optionValueKey can therefore
        // print the stored number as it is, without a table.
        if (row < 0 || row >= 6)
            return false;
        agent->setInteger(row + 1, QStringLiteral("DownloadTaskCount"));
        return true;
    default:
        return false;
    }
}

QString SettingActions::optionValueKey(int tag)
{
    auto agent = SettingAgent::standardSettingAgent();
    switch (tag) {
    case 100:
        return optionAt(kLinkOptions, agent->getOpenLinkType());
    case 103:
        return optionAt(kQuickPanelOptions, agent->getQuickPanelType());
    case 105:
        return optionAt(kFormSaveOptions, agent->getFormSaveType());
    case 109:
        return QString::number(agent->integerForKey(QStringLiteral("DownloadTaskCount")));
    default:
        return QString();
    }
}

const QString& SettingActions::clearingRowKey(int index)
{
    static const QString none;
    return index >= 0 && index < int(kClearingRows.size()) ? kClearingRows[size_t(index)] : none;
}

bool SettingActions::runClearingRow(int index, const std::function<void()>& screensChanged)
{
    const QString& key = clearingRowKey(index);
    // Only an index outside the table yields the null key, so nothing is cleared for it.
    if (key.isNull())
        return false;
    // Capturing by reference works because run calls the function before it returns. It does so
    // for "LoadDefault" alone; the other rows leave the preferences as they are, so there is
    // nothing to apply again.
    return UserDataClearing::run(key, [&] {
        updateDetailSettings();
        if (screensChanged)
            screensChanged();
        updateBasicSettings();
    });
}

void SettingActions::openHelp()
{
    auto message = CommandMessage::make(QStringLiteral("PageManager.addNewPage"));
    message->set(QStringLiteral("url"), QStringLiteral("ext:lp:lp_help"));
    message->set(QStringLiteral("atIndex"), -1);
    message->set(QStringLiteral("inBackground"), false);
    post(message, "PageManager");
}
