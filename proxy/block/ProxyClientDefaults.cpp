/*
 * Copies the client identity from the settings manager into the plain values that
 * ProxyParamBlock::defaults() builds its block from.
 */
#include "proxy/block/ProxyClientDefaults.h"
#include "foundation/settings/CSettingManager.h"

ProxyClientDefaults ProxyClientDefaults::fromSettings()
{
    ProxyClientDefaults d;
    const CSettingManager* settings = CSettingManager::existingInstance();
    if (!settings)
        return d;
    // The shared pointer must outlive id, which refers into the snapshot.
    const std::shared_ptr<const SettingsSnapshot> snapshot = settings->snapshot();
    const ClientIdentity& id = snapshot->identity;
    d.version = id.ver;
    d.platformName = id.fr;
    d.serial = id.sn;
    d.imsi = id.imsi;
    d.screenWidth = id.screenWidth;
    d.screenHeight = id.screenHeight;
    // Read from the manager itself, not from the snapshot held above.
    d.userAgent = settings->userAgent();
    d.bid = id.bid;
    d.pfid = id.pfid;
    d.bseq = id.buildStamp;
    d.imei = id.imei;
    d.prd = id.prd;
    d.btype = id.btype;
    d.bmode = id.bmode;
    d.pver = id.pver;
    d.channel = id.dispatcherValues.value(QStringLiteral("ch"));
    return d;
}
