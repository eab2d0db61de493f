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

    // An "http://command" link with "command=<name>": the name's registered
    // url followed by the link's query from its "?", else the default
    // portal address. Any other address as it is.
    QString commandLinkTarget(const QString& address) const
    {
        if (!address.startsWith(QLatin1String("http://command")))
            return address;
        const int at = address.indexOf(QLatin1String("command="));
        if (at < 0)
            return address;
        QString name = address.mid(at + 8);
        QString query;
        const int question = name.indexOf(QLatin1Char('?'));
        if (question >= 0) {
            query = name.mid(question);
            name.truncate(question);
        }
        const QString target = commands.url(name) + query;
        if (!target.isEmpty())
            return target;
        return bundleConfig.value(QStringLiteral("Deployment")).value(QStringLiteral("PortalUrl"));
    }
};
