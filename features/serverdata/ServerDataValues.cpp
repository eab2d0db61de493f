/*
 * Holds two strings in function-local statics, created empty on first use and changed through the
 * setters without any lock. Reading the app-center address falls back to a built one while none is
 * stored.
 */
#include "features/serverdata/ServerDataValues.h"

#include "foundation/settings/CSettingManager.h"

namespace ServerDataValues {

namespace {

QString& storedAppCenterAddress()
{
    static QString address;
    return address;
}

QString& storedAdPrefix()
{
    static QString prefix;
    return prefix;
}

} // namespace

QString appCenterAddress()
{
    QString& address = storedAppCenterAddress();
    if (address.isEmpty()) {
        const CSettingManager* settings = CSettingManager::existingInstance();
        QString host = settings ? settings->bundleValue(QStringLiteral("Deployment"), QStringLiteral("AppCenterHost")) : QString();
        if (host.isEmpty())
            host = QStringLiteral("app.brisenda.net");
        // The built address is returned but not stored, so the setting is read again on each call
        // until a non-empty address is set.
        return QStringLiteral("ext:app_is_id:http://") + host + QStringLiteral("/appstore/AppCenter/index");
    }
    return address;
}

void setAppCenterAddress(const QString& address)
{
    storedAppCenterAddress() = address;
}

QString adServerPrefix()
{
    return storedAdPrefix();
}

void setAdServerPrefix(const QString& prefix)
{
    storedAdPrefix() = prefix;
}

} // namespace ServerDataValues
