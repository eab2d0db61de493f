#pragma once
#include "foundation/settings/ThemeColors.h"

#include <QString>
#include <functional>

class WebPageVq;

// The settings of one engine page that only the system's hooks inside the
// engine read (the engine has no setting of its own for them). The engine
// window fills one record per page when it applies its settings.
struct PageHookSettings {
    static constexpr int kColourCount = 10;

    int lineSpacing = 0;          // "LabelLineSpace"
    int linkUnderline = 0;        // "LinkUnderline"
    int backgroundColor = 0;      // "BackgroundColor"
    int imageQuality = 1;         // "ImageQuality"
    int cursorSpeed = 12;         // "CursorSpeed"
    bool imageFocus = false;      // "EnableImageFocused"
    int linkOpenPolicy = 1;       // "LinkOpenPolicy"
    bool authorAndUserStyles = true; // "EnableAuthorAndUserStyle"
    bool imageAnimation = true;   // "EnableImageAnimation"
    bool smartReader = false;     // "EnableSmartReader": the page's reader flag
    int layoutStyle = 1;          // "LayoutStyle"
    int proxyMode = 1;            // "VqProxyMode"
    int prereadOptions = 1;       // "PrereadOptions"
    int formSave = 0;             // "FormSave": 0 ask, 1 save, 2 never
    bool nightTheme = false;      // the current theme is "night"
    // Colour pairs {colour, enabled} from the theme table; entries 0 and 1
    // follow the tab's visibility.
    ThemeColors::Entry colours[kColourCount] = {};
};

// The subsystems inside the engine hear each page's record whenever its
// window applies it (page made, a setting or the skin changed). Each
// registers its own listener under a name at start-up: the same name
// replaces it, a null listener removes it; called in registration order.
using PageHookSettingsListener = std::function<void(WebPageVq& page, const PageHookSettings& settings)>;
void addPageHookSettingsListener(const QString& name, PageHookSettingsListener listener);
void notifyPageHookSettings(WebPageVq& page, const PageHookSettings& settings);
