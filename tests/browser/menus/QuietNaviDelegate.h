#pragma once
#include "webview/view/VqContextMenuDelegate.h"

// A menu delegate whose navigation-page calls do nothing: the menu tests
// record only the menu's own calls.
class QuietNaviDelegate : public VqContextMenuDelegate {
public:
    void refreshMyNavi() override { }
    void clearAllMyNavi() override { }
    void removeMyNaviAt(int) override { }
    void unlockMyNaviAt(int) override { }
    void lockMyNaviAt(int) override { }
    void updateMyNaviAt(int, const QString&, const QString&, int8_t*) override { }
    void addQuickVisitMyNaviAt(int, const QString&, const QString&, bool, int8_t*) override { }
};
