#pragma once
#include "features/appcenter/ServerPostHandler.h"
#include <memory>

class ResAppStore;

// Receives the app-center server's answers.
class IAppDataClient {
public:
    virtual ~IAppDataClient() = default;
    virtual void onAppData(const ResAppStore& reply) = 0;
    virtual void onAppError(int code) = 0;
};

// Asks the app-center server about one app: a ReqAppStore with the client's
// identity in the "AS" envelope, POSTed to the address the app was added
// with. Engine thread.
class AppCenterService final : public ServerPostClient {
public:
    explicit AppCenterService(IAppDataClient* client);

    // False when the body cannot be built or the address is empty; true
    // otherwise, also when nothing could be sent.
    bool request(const QString& appId, const QString& address);
    bool buildRequestBody(const QString& appId);
    bool isBusy() const { return m_handler.isBusy(); }

    void onData(const QByteArray& reply) override;
    void onError(int code) override;

private:
    IAppDataClient* m_client;
    ServerPostHandler m_handler;
};
