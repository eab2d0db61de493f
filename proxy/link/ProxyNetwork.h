#pragma once
#include "net/transaction/ITransactionObserver.h"
#include "net/transaction/ResourceRequest.h"
#include "proxy/stream/IMediaOwner.h"

#include <QMap>
#include <QString>
#include <memory>

class BaseTransaction;
class VqproxyJob;

namespace Proxy {

class ConnectionSet;
class MediaStreamParser;
class ProxyUpload;
struct FormBodyParts;

// Keys of the parameters a connection gives the request builder.
using ProxyConnectionParams = QMap<int, QString>;
namespace ConnectionParam {
constexpr int UploadSession = 0x13;
constexpr int SecondUrl = 0xB1;
constexpr int JobId = 0xB2;
constexpr int Link = 0x1001;
constexpr int MainResource = 0x1002;
constexpr int TargetType = 0x1003; // the load's target kind, as the handle says
}

// One proxy POST for a load: a copy of the engine's request rewritten by the
// job's request builder, run as a network transaction, its body fed to a
// reply parser whose records go to the job. Owned by its connection set.
class ProxyNetwork : public IMediaOwner, private ITransactionObserver {
public:
    enum State { Created, Sent, Responded, Finished, Failed, Closed, Destroyed };

    ProxyNetwork(ConnectionSet& set, const ResourceRequest& request, int loaderId);
    virtual ~ProxyNetwork();
    ProxyNetwork(const ProxyNetwork&) = delete;
    ProxyNetwork& operator=(const ProxyNetwork&) = delete;

    bool send(const ProxyConnectionParams& params);
    void close();

    int loaderId() const { return m_loaderId; }
    const QString& url() const { return m_url; }
    const ResourceRequest& request() const { return m_request; }
    State state() const { return m_state; }
    bool foundMain() const { return m_foundMain; }
    VqproxyJob& job();

    // The upload's ends: the form request with the upload session, and the
    // upload's failure, which takes the connection's failure road unless it
    // has already ended.
    bool sendFormAfterUpload(const ProxyConnectionParams& params) { return sendRequest(params); }
    void failUpload(const ResourceError& error);

    // IMediaOwner
    QString connectionUrl() const override { return m_url; }
    void recordProgress(const std::shared_ptr<MediaInfo>& record) override;
    void recordComplete(const std::shared_ptr<MediaInfo>& record) override;

protected:
    virtual void finished();
    virtual void failed(const ResourceError& error);
    virtual void responded(const ResourceResponse& response);
    bool resend(const ProxyConnectionParams& params) { return sendRequest(params); }
    // Ends the reply stream: a record still open is delivered cut short.
    void endStream();
    // Drops the reply stream of an attempt that is sent again.
    void dropStream();
    // The shared retry rule: never after a 404, and only while little more
    // than the announced length came.
    bool retryAllowed() const;

    ConnectionSet& m_set;
    State m_state = Created;
    int m_status = 0;
    int64_t m_contentLength = 0;
    int64_t m_received = 0;

private:
    bool sendRequest(const ProxyConnectionParams& params);
    void releaseTransaction();
    // The POST body as a multipart form, parsed on first use; none when it
    // is not one.
    const std::shared_ptr<const FormBodyParts>& form();

    // ITransactionObserver
    void willSendRequest(ResourceRequest& newRequest, const ResourceResponse& redirectResponse) override;
    void didReceiveResponse(const ResourceResponse& response) override { responded(response); }
    void didReceiveData(const char* bytes, int32_t length, int32_t receivedLength) override;
    void didReceiveDataLength(int32_t length) override;
    void didFinishLoading() override { finished(); }
    void didFail(const ResourceError& error) override { failed(error); }
    void didReportProgress(int32_t, int32_t, int32_t, int32_t, int32_t) override { }
    void transactionGone() override { m_transaction = nullptr; }

    ResourceRequest m_request;
    QString m_url;
    int m_loaderId;
    BaseTransaction* m_transaction = nullptr;
    std::unique_ptr<MediaStreamParser> m_parser;
    bool m_foundMain = false;
    bool m_dropping = false;
    bool m_formParsed = false;
    std::shared_ptr<const FormBodyParts> m_form;
    std::unique_ptr<ProxyUpload> m_upload;
};

// One of the two connections that carry a page's request in parallel: the
// first is to bring the page, the second the rest.
class ProxyTwoLink final : public ProxyNetwork {
public:
    ProxyTwoLink(ConnectionSet& set, const ResourceRequest& request, int loaderId, const QString& jobId);
    ~ProxyTwoLink() override;
    void pairWith(ProxyTwoLink* partner) { m_partner = partner; }

private:
    void finished() override;
    void failed(const ResourceError& error) override;
    void responded(const ResourceResponse&) override { m_state = Responded; }

    QString m_jobId;
    ProxyTwoLink* m_partner = nullptr;
    int m_partnerState = 0;
    bool m_partnerFoundMain = false;
    int m_attempts = 1;
};

// An extra connection for one more URL the proxy named.
class ProxySecondConnect final : public ProxyNetwork {
public:
    ProxySecondConnect(ConnectionSet& set, const ResourceRequest& request, int loaderId, const QString& targetUrl);
    const QString& targetUrl() const { return m_targetUrl; }

private:
    void finished() override;
    void failed(const ResourceError& error) override;

    QString m_targetUrl;
    int m_attempts = 1;
};

} // namespace Proxy
