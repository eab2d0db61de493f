/*
 * Implements the shell and cleaner interfaces by appending one line of text per call to a list, so
 * a test can compare both the arguments and the order of calls. Tests empty the list themselves.
 */
#pragma once
#include "browserdata/settings/IUserDataCleaner.h"
#include "browserdata/settings/SettingActions.h"

#include <QStringList>

// Stand-ins for the shell and the tab views that note what the settings ask.
namespace settingtest {

class RecordingShell : public ISettingShell {
public:
    QStringList calls;
    // Printed with six significant digits, so 0.7f, which is slightly below 0.7 as a double, still
    // reads "brightness 0.7".
    void setAppBrightness(float opacity) override { calls << QStringLiteral("brightness %1").arg(double(opacity)); }
    void setCanRotate(bool can) override { calls << (can ? QStringLiteral("rotate") : QStringLiteral("locked")); }
};

class RecordingCleaner : public IUserDataCleaner {
public:
    QStringList calls;
    void cleanUserData(int kinds) override { calls << QStringLiteral("cleanUserData %1").arg(kinds); }
    void cleanMyNavi() override { calls << QStringLiteral("cleanMyNavi"); }
    void cleanHomePage() override { calls << QStringLiteral("cleanHomePage"); }
};

} // namespace settingtest
