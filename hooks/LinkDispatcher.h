#pragma once
#include <QString>

class QWebFrame;
class QWebPage;
class CWebView;
class CSettingManager;

// What happens to a followed link (or a script's load, or a new-window
// link) before the engine loads it: shell commands, phone, mail and market
// links, app additions and download commands leave for the shell; jump
// links and wrapped addresses are refused and loaded unwrapped; links are
// recorded as visited. True when the engine should load the address itself.
class LinkDispatcher {
public:
    struct Link {
        QWebPage* page = nullptr;
        QWebFrame* frame = nullptr; // null: a new-window link
        QString address;
        bool trustedClick = false; // the user clicked it (or scripts are off)
    };
    static bool dispatch(const Link& link);

    // The wrappers removed from an address and what is left (the settings'
    // unwrapping applied); prefix empty when none were removed.
    struct Unwrapped {
        QString prefix;
        QString address;
    };
    static Unwrapped unwrap(const QString& address, const CSettingManager* settings);
};
