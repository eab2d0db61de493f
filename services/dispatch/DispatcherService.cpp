/*
 * Runs one dispatch exchange at a time and spreads its outcome. send posts to the address at
 * m_addressIndex and keeps the handler in m_handler, which also marks the exchange as running;
 * onError moves to the next address, and onResponse parses the reply, stores it through applyReply
 * and then tells the listeners. A response leaves the index alone, so the next send starts at the
 * address that answered. Listeners are held as plain pointers and must be removed before they are
 * destroyed.
 */
#include "services/dispatch/DispatcherService.h"
#include "foundation/settings/CSettingManager.h"
#include "services/dispatch/DispatchMessages.h"
#include "services/dispatch/DispatcherListener.h"
#include "services/dispatch/ServerAddr.h"
#include "services/server/ServerHandler.h"
#include "services/server/ServerValueRules.h"
#include "services/usdata/UsDataService.h"
#include <algorithm>

namespace {

DispatcherService* s_instance = nullptr;

// Takes 3600 to 604800, both included; anything else becomes 86400. So "7200" stays 7200, while
// "3599", "abc" and a missing value give 86400.
int refreshInterval(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value >= 3600 && value <= 604800 ? value : 86400;
}

// An address that goes into settings and request lines.
bool acceptableAddress(const QString& address)
{
    return !address.isEmpty() && !serverValue::hasControlCharacter(address);
}

} // namespace

DispatcherService* DispatcherService::instance()
{
    if (!s_instance)
        s_instance = new DispatcherService();
    return s_instance;
}

void DispatcherService::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

DispatcherService::DispatcherService()
{
    const ServerAddr& addresses = ServerAddr::instance();
    m_addresses << addresses.mainDispatchAddress << addresses.spareDispatchAddress1 << addresses.spareDispatchAddress2;
    m_serverRequest = std::make_unique<ServerRequest>();
}

DispatcherService::~DispatcherService() = default;

void DispatcherService::addListener(DispatcherListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void DispatcherService::removeListener(DispatcherListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

bool DispatcherService::send()
{
    if (m_handler)
        return true;
    if (m_addressIndex < 0 || m_addressIndex >= m_addresses.size())
        m_addressIndex = 0;
    const QString address = m_addresses.isEmpty() ? QString() : m_addresses.at(m_addressIndex);
    m_serverRequest->url = address;
    m_serverRequest->body = buildAssignRequest(CSettingManager::existingInstance());
    auto handler = std::make_unique<ServerHandler>(this);
    // The handler becomes m_handler only once the request has started, so after a failed start
    // isSending() stays false and send() can be tried again.
    if (!handler->sendRequest())
        return false;
    m_handler = std::move(handler);
    return true;
}

void DispatcherService::notify(bool succeeded)
{
    // Iterates over a copy because a callback may add or remove listeners. One removed during the
    // round is skipped by the check below; one added waits for the next round.
    const std::vector<DispatcherListener*> listeners = m_listeners;
    for (DispatcherListener* listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            continue;
        if (succeeded)
            listener->onDispatchSucceeded();
        else
            listener->onDispatchFailed();
    }
}

void DispatcherService::onError(const ResourceError&)
{
    // The handler called us last; it goes when this call returns.
    std::unique_ptr<ServerHandler> finished = std::move(m_handler);
    // m_handler is already empty here, otherwise send() would return true without sending. With
    // three addresses, a failure at index 0 or 1 tries the next; one at 2, or a send() that cannot
    // start, ends the round, and the next send() begins at the main address.
    if (m_addressIndex < m_addresses.size() - 1) {
        ++m_addressIndex;
        if (send())
            return;
    }
    m_addressIndex = 0;
    notify(false);
}

void DispatcherService::onResponse(const QByteArray& body)
{
    // Emptying m_handler first lets a listener call send() from its callback, while the local
    // keeps the calling handler alive until this returns.
    std::unique_ptr<ServerHandler> finished = std::move(m_handler);
    const QHash<QString, QString> values = parseDispatchReply(body);
    applyReply(values);
    const QString userData = values.value(QStringLiteral("us_srv_url"));
    const bool named = serverValue::isWebAddress(userData);
    if (named)
        UsDataService::instance()->addServerUrl(userData);
    notify(named);
    // The sink runs even if the reply names no valid upgrade server; it then gets an empty
    // address, and 0 for an interval that is not a number.
    if (m_upgradeSink) {
        const QString upgrade = values.value(QStringLiteral("upd_svr_url"));
        bool ok = false;
        const int interval = values.value(QStringLiteral("upd_interval")).toInt(&ok);
        m_upgradeSink(serverValue::isWebAddress(upgrade) ? upgrade : QString(), ok ? interval : 0);
    }
}

void DispatcherService::applyReply(const QHash<QString, QString>& values)
{
    CSettingManager* settings = CSettingManager::existingInstance();
    if (!settings)
        return;
    const ServerAddr& overrides = ServerAddr::instance();
    const QString useFoxy = values.value(QStringLiteral("use_foxy_server"));
    QString upload = values.value(QStringLiteral("upload_srv_url"));
    // An address without a scheme gets the http one in front; an empty one stays empty, because
    // below it clears the stored address.
    if (!upload.isEmpty() && !upload.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !upload.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        upload.prepend(QStringLiteral("http://"));
    const QString proxy = values.value(QStringLiteral("vqproxy_addr"));
    const QString assigned = values.value(QStringLiteral("assign"));
    bool changed = false;
    bool saveNow = false;
    settings->updateNetwork([&](NetworkSettings& n) {
        n.addressesAssigned = true;
        const int interval = refreshInterval(values.value(QStringLiteral("cd_recycle")));
        changed = n.CD_Recycle != interval;
        n.CD_Recycle = interval;
        n.useFoxyServer = !useFoxy.isEmpty() && useFoxy != QLatin1String("0");
        if (upload.isEmpty() || acceptableAddress(upload))
            n.uploadServerUrl = upload;
        // A missing enable_tzip counts as on, a missing enable_time_stat as off.
        n.compressedTransfer = values.value(QStringLiteral("enable_tzip")) != QLatin1String("0");
        n.timingStatistics = values.value(QStringLiteral("enable_time_stat")) == QLatin1String("1");
        // An override from ServerAddr wins over the reply and does not by itself cause a save.
        if (!overrides.proxyOverride.isEmpty()) {
            n.VqproxyAddr = overrides.proxyOverride;
        } else if (acceptableAddress(proxy) && proxy != n.VqproxyAddr) {
            n.VqproxyAddr = proxy;
            changed = true;
        }
        if (!overrides.foxyServerOverride.isEmpty()) {
            n.ZaviZideruZivi = overrides.foxyServerOverride;
            n.useFoxyServer = true;
            saveNow = changed;
        } else if (acceptableAddress(assigned) && assigned != n.ZaviZideruZivi) {
            n.ZaviZideruZivi = assigned;
            saveNow = true;
        } else {
            saveNow = changed;
        }
    });
    settings->updateIdentity([&](ClientIdentity& id) {
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            id.dispatcherValues.insert(it.key(), it.value());
    });
    if (saveNow)
        settings->save();
}
