/*
 * Reads and writes the client identity inside the settings manager and keeps no state of its own.
 */
#include "app/SettingsMobileEnvironment.h"

#include "foundation/settings/CSettingManager.h"

QString SettingsMobileEnvironment::clientModelText() const
{
    return CSettingManager::instance()->identity().ua;
}

void SettingsMobileEnvironment::setClientModelText(const QString& model)
{
    CSettingManager::instance()->updateIdentity([&model](ClientIdentity& identity) { identity.ua = model; });
}

void SettingsMobileEnvironment::setClientScreenSize(int width, int height)
{
    // Both sides go into one update, so the new width is not handed over without its height.
    CSettingManager::instance()->updateIdentity([width, height](ClientIdentity& identity) {
        identity.screenWidth = width;
        identity.screenHeight = height;
    });
}
