#pragma once
#include "webview/view/WebViewShellServices.h"

// The web view shell's visit statistics and plug-in crash marker go to the
// statistics service, the context menu's dismissal and the free-copy menu's
// size to the registered menus, the navigation page's slot to the engine's model, the brightness overlay to the browser's
// window chrome; its other calls keep the recording stand-in
// until their parts register their own.
class StatsShellServices : public RecordingShellServices {
public:
    void addVisitedUrl(const QString& url, bool documentFlag, bool readAhead) override;
    void setPluginCrashMarker(bool set) override;
    void dismissContextMenu() override;
    ui::Size freelyCopyMenuSize() override;
    void bringBrightnessViewToFront() override;
    // From the navigation model's snapshot.
    int lastSelectedNaviSlot() override;
};
