#pragma once
#include "net/http/CHttpRequest.h"
#include "net/http/IHttpTransListener.h"
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class IServerClient;
class ResourceError;

// One POST of a client's request to the maker's servers, on the main thread,
// as a shell-road transaction of the network adapter. Redirects come back as
// 3xx responses and are followed here (ten at most), each to an http or https
// target resolved against the address the client had when the handler was
// made. The client hears exactly one outcome per exchange it started, unless
// it cancels or deletes the handler first:
//   onResponse(body)  status 200 (or a 3xx without location), whole body
//   onError           "Http Failed" -1: another status, a redirect that cannot
//                     be followed or started; "Redirect too many" -1;
//                     "Reply Too Large" -1: the body passed the reply limit;
//                     else the transport's text and code.
class ServerHandler : public VqNet::IHttpTransListener {
public:
    static constexpr int maxRedirects = 10;

    // The client's request must exist; its url is the base of relative redirects.
    explicit ServerHandler(IServerClient* client);
    ~ServerHandler() override;
    ServerHandler(const ServerHandler&) = delete;
    ServerHandler& operator=(const ServerHandler&) = delete;

    // Starts the exchange; true when one runs afterwards (also when one
    // already ran: nothing new is sent). False when the server switch is
    // off, there is no request or the engine side refused it; then nothing
    // is delivered.
    bool sendRequest();
    // Abandons the running exchange; the client hears nothing of it.
    void cancel();

    // Set before sending for "application/x-www-form-urlencoded" bodies.
    void setFormEncoded(bool formEncoded) { m_formEncoded = formEncoded; }
    bool isBusy() const { return m_busy; }
    int redirectCount() const { return m_redirectCount; }
    const QString& baseUrl() const { return m_baseUrl; }

    // The largest body collected ([ServerLimits] ServerReplyMaxBytes of the
    // bundle's defaults, else 8 MiB).
    static int64_t replyLimit();

    void onProgress(int32_t transaction, int32_t length) override;
    void onResponse(int32_t transaction, const VqNet::CHttpResponse* response) override;
    void onData(int32_t transaction, const char* bytes, int32_t length) override;
    void onFinished(int32_t transaction) override;
    void onError(int32_t transaction, int32_t code, const char* text) override;

private:
    bool buildRequest();
    bool startTransaction();
    void releaseTransaction();
    void followRedirect(const QString& location);
    // Ends the exchange and tells the client; nothing of this object is used afterwards.
    void fail(const QString& domain, int code);

    QByteArray m_body;
    IServerClient* m_client;
    std::unique_ptr<VqNet::CHttpRequest> m_request;
    int32_t m_transactionId = -1;
    bool m_busy = false;
    QString m_baseUrl;
    int m_redirectCount = 0;
    bool m_formEncoded = false;
};
