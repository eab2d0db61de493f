#pragma once
#include "foundation/settings/ClientIdentity.h"
#include "foundation/settings/CommandUrlTable.h"
#include "foundation/settings/ExtCommandTable.h"
#include "foundation/settings/SettingGroups.h"
#include "foundation/settings/ThemeColors.h"

// An immutable copy of everything the settings manager holds that the engine
// thread reads. The main thread publishes a new one after every change.
struct SettingsSnapshot {
    SettingValues values;
    ClientIdentity identity;
    CommandUrlTable commands;
    ExtCommandTable extCommands;
    QString defaultUserAgent;
    ThemeColors themeColors;
    // Sections of the bundle's defaults that are not settings: device
    // stand-ins, memory thresholds, own hosts, keys. Values as written.
    QHash<QString, QHash<QString, QString>> bundleConfig;
};
