#pragma once
#include "services/server/IServerClient.h"
#include <memory>

class ServerHandler;
class UpgradeService;
class UpgRet;

// One product's upgrade check: its due test, its request and its reply.
class UpgradeTask final : public IServerClient {
public:
    static constexpr int kBrowserProduct = 6;

    UpgradeTask(UpgradeService& service, int product, double lastCheckTime);
    ~UpgradeTask() override;

    // Drops the request, the handler and the reply.
    void reset();
    // A check the user asked for is always due; an automatic one decides
    // once, on its first test, whether cycleDays have passed.
    bool isDue(int cycleDays);
    // Posts the request to the service's address; nothing when there is none
    // or it cannot start.
    void send();

    void onResponse(const QByteArray& body) override;
    void onError(const ResourceError& error) override;

    int product() const { return m_product; }
    bool isAutomatic() const { return m_automatic; }
    void setAutomatic(bool automatic) { m_automatic = automatic; }
    const UpgRet* reply() const { return m_reply.get(); }
    bool isSending() const { return m_handler != nullptr; }

private:
    UpgradeService& m_service;
    double m_lastCheckTime;
    std::unique_ptr<ServerHandler> m_handler;
    std::unique_ptr<UpgRet> m_reply;
    int m_product;
    bool m_automatic = true;
    bool m_dueCached = false;
    bool m_dueComputed = false;
};
