#pragma once
#include <QString>
#include <functional>

// The shell's side of the settings popover: the dimming overlay and the
// rotation lock; registered by the browser chrome (none: nothing happens).
class ISettingShell {
public:
    virtual ~ISettingShell() = default;
    virtual void setAppBrightness(float opacity) = 0;
    virtual void setCanRotate(bool canRotate) = 0;
};

// What the settings popover and the detailed settings screen do when a
// control changes or a row is chosen, apart from their views. Messages go
// over the command bus.
class SettingActions {
public:
    static void setShell(ISettingShell* shell);

    // The slider runs from 0.3 to 1.0; the overlay's opacity is 1 - value.
    static float brightnessForSlider(float sliderValue);
    static float sliderForBrightness(float brightness);
    static void brightnessChanged(float sliderValue);
    static void noFootmarkChanged(bool on);
    static void screenLockedChanged(bool on);
    static void pageTurnChanged(bool on);
    // The popover's preferences applied to the shell again.
    static void updateBasicSettings();
    // The detailed screen's: the quick panel's side.
    static void updateDetailSettings();

    // Option tables by their tag: 100 link opening, 103 quick panel side,
    // 105 form saving, 109 parallel downloads (row r is r + 1). False for
    // another tag or a row outside the table.
    static bool chooseOption(int tag, int row);
    // The value text of the option row's root row, as it reads now.
    static QString optionValueKey(int tag);

    // The clearing rows by index: "CleanHistory", "CleanCookie",
    // "CleanFormData", "CleanCache", "LoadDefault". The confirmed row's own
    // action runs, whatever the alert's text holds.
    static const QString& clearingRowKey(int index);
    static bool runClearingRow(int index, const std::function<void()>& screensChanged = {});

    // "Help" and "Feedback": the help page in a new foreground page.
    static void openHelp();
};
