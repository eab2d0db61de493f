#pragma once
#include "services/server/IServerClient.h"
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class DispatcherListener;
class ServerHandler;

// Asks the maker's dispatch server which servers to use: posts the assign
// request to the main dispatch address, then to each spare when one fails,
// and stores what the reply names in the settings, the user-data service and
// the upgrade service. Main thread only.
//
// Server-chosen addresses count only when they are http or https (the
// user-data and upgrade servers); the proxy, foxy-server and upload addresses
// are refused when they hold control characters.
class DispatcherService : public IServerClient {
public:
    using UpgradeServerSink = std::function<void(const QString& address, int interval)>;

    static DispatcherService* instance();
    // For tests: a fresh service at the next instance().
    static void destroyInstance();

    DispatcherService();
    ~DispatcherService() override;
    DispatcherService(const DispatcherService&) = delete;
    DispatcherService& operator=(const DispatcherService&) = delete;

    void addListener(DispatcherListener* listener);
    void removeListener(DispatcherListener* listener);
    // Starts an exchange (true also while one runs); false when it cannot start.
    bool send();
    bool isSending() const { return m_handler != nullptr; }
    int addressIndex() const { return m_addressIndex; }
    const QStringList& addresses() const { return m_addresses; }

    // Where "upd_svr_url" and "upd_interval" go; the upgrade service sets it.
    void setUpgradeServerSink(UpgradeServerSink sink) { m_upgradeSink = std::move(sink); }

    void onResponse(const QByteArray& body) override;
    void onError(const ResourceError& error) override;

private:
    void applyReply(const QHash<QString, QString>& values);
    void notify(bool succeeded);

    QStringList m_addresses;
    std::vector<DispatcherListener*> m_listeners;
    int8_t m_addressIndex = 0;
    std::unique_ptr<ServerHandler> m_handler;
    UpgradeServerSink m_upgradeSink;
};
