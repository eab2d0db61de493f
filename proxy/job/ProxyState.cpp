/*
 * Tells where the proxy and the upload server are, and keeps what replies have taught the client
 * in one shared object. The addresses are read from the settings at each call, not stored here;
 * with no settings instance they are empty and the road is closed.
 */
#include "proxy/job/ProxyState.h"
#include "foundation/settings/CSettingManager.h"
#include "platform/core/Clock.h"

#include <QDateTime>
#include <algorithm>

ProxyState& ProxyState::shared()
{
    // Never deleted, so it still stands while other statics are destroyed at exit.
    static ProxyState* state = new ProxyState();
    return *state;
}

// Leaves m_lastUploadSecond alone, so upload sessions still move forward after a reset.
void ProxyState::reset()
{
    m_shortForm = false;
    m_directHosts.clear();
}

QString ProxyState::proxyAddress()
{
    const CSettingManager* settings = CSettingManager::existingInstance();
    if (!settings)
        return QString();
    const QString address = settings->snapshot()->values.network.VqproxyAddr;
    if (!address.isEmpty())
        return address;
    return settings->bundleValue(QStringLiteral("Proxy"), QStringLiteral("DefaultAddress"));
}

bool ProxyState::roadOpen()
{
    const CSettingManager* settings = CSettingManager::existingInstance();
    if (!settings)
        return false;
    const std::shared_ptr<const SettingsSnapshot> snapshot = settings->snapshot();
    const AdvanceSettings& advance = snapshot->values.advance;
    return advance.VQProxyMode == 1 && advance.proxyModeChosen && !proxyAddress().isEmpty();
}

QString ProxyState::uploadServerUrl()
{
    const CSettingManager* settings = CSettingManager::existingInstance();
    if (!settings)
        return QString();
    const QString address = settings->snapshot()->values.network.uploadServerUrl;
    if (!address.isEmpty())
        return address;
    return settings->bundleValue(QStringLiteral("Proxy"), QStringLiteral("DefaultUploadAddress"));
}

QString ProxyState::nextUploadSession()
{
    // With the last session at second 100, a call at 100 takes 101 and one at 105 takes 105.
    m_lastUploadSecond = std::max(qint64(platform::Clock::now()), m_lastUploadSecond + 1);
    return QDateTime::fromSecsSinceEpoch(m_lastUploadSecond).toString(QStringLiteral("yyyyMMddHHmmss"));
}
