#pragma once
#include "foundation/settings/SettingGroups.h"

#include <QHash>

class IniFile;
struct SettingField;

// What the reading rules of a settings file depend on.
struct SettingsReadContext {
    // "defsetting.ini": a relative SavePath is joined to the storage root.
    bool isDefaultsFile = false;
    // Shorter side under 480 and longer under 800: fewer start-page items
    // when the file does not say.
    bool smallScreen = false;
    QString storageRoot;
};

// Reads every stored key present in the file into the values; missing
// sections and keys leave their fields as they are.
void readSettingValues(const IniFile& ini, SettingValues& values, const SettingsReadContext& context);
// Puts every group into the file, with "ThemeMode" and the version under
// "UserBaseInfo".
// Answers the keys whose values could not be written (the others are).
QStringList writeSettingValues(const SettingValues& values, const QString& version, IniFile& ini);
// Whether a string field set to the text is written as a value that reads
// back (no line break, no leading white space or '=' outside quotes).
bool isWritableSettingText(const SettingField& field, const QString& text);

// The version recorded in a "setting.ini", quotes stripped; null when absent.
QString recordedVersion(const IniFile& ini);

// The per-host zoom factors of "zoomrate.ini" (its "Default" section); values
// that are not numbers are skipped.
QHash<QString, float> readZoomTable(const IniFile& ini);
// Hosts that cannot be keys (an IPv6 literal in brackets) are left out and
// answered, so that the other hosts are still stored.
QStringList writeZoomTable(const QHash<QString, float>& zoom, IniFile& ini);

// The zoom factor in its file form: six significant digits at most.
QString zoomToString(float zoom);
