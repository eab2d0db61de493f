#pragma once
#include "net/http/UrlRequest.h"
#include <QPointer>
#include <QString>
#include <atomic>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace VqNet {

// Error codes of the URL-loading domain, as the connection reports them.
enum UrlError {
    UrlErrorUnknown = -1,
    UrlErrorCancelled = -999,
    UrlErrorBadUrl = -1000,
    UrlErrorTimedOut = -1001,
    UrlErrorUnsupportedUrl = -1002,
    UrlErrorCannotFindHost = -1003,
    UrlErrorCannotConnectToHost = -1004,
    UrlErrorNetworkConnectionLost = -1005,
    UrlErrorBadServerResponse = -1011,
    UrlErrorUserCancelledAuthentication = -1012,
    UrlErrorSecureConnectionFailed = -1200,
    UrlErrorServerCertificateUntrusted = -1202,
};

// The domain name of those codes.
extern const char* const urlErrorDomain;

class UrlConnection;

// Receiver of one connection's events, on the connection's thread, never from
// inside start() or cancel(). Nothing follows once the connection has been
// cancelled or destroyed, also when that happens inside one of these calls.
class IUrlConnectionClient {
public:
    // The server answered with a redirect the connection would follow, to
    // `proposed` (already resolved; 303, and 301/302 after a POST, turned
    // into GET without body). True follows it, with `proposed` as the client
    // left it; false delivers the redirect response as the final one.
    virtual bool willSendRequest(UrlConnection* connection, UrlRequest& proposed, const UrlResponse& redirectResponse) = 0;
    virtual void didReceiveResponse(UrlConnection* connection, const UrlResponse& response) = 0;
    // lengthReceived is the count the connection reports with the piece.
    virtual void didReceiveData(UrlConnection* connection, const QByteArray& data, int64_t lengthReceived) = 0;
    virtual void didFinishLoading(UrlConnection* connection) = 0;
    virtual void didFail(UrlConnection* connection, int code, const QString& reason) = 0;
    virtual void didSendBodyData(UrlConnection* connection, int64_t bytesWritten, int64_t totalWritten, int64_t totalExpected) { }

protected:
    ~IUrlConnectionClient() = default;
};

// One HTTP or HTTPS exchange over Qt's own network access, on the thread that
// made it (which runs a Qt event loop). Redirects are offered to the client,
// never followed on their own; cookies are left to the caller; nothing goes
// into or comes from a Qt cache; TLS certificates are verified; a transfer
// that stays silent longer than the transfer time-out fails with
// UrlErrorTimedOut.
class UrlConnection {
public:
    // manager null: the calling thread's shared manager.
    UrlConnection(const UrlRequest& request, IUrlConnectionClient* client, QNetworkAccessManager* manager = nullptr);
    ~UrlConnection();
    UrlConnection(const UrlConnection&) = delete;
    UrlConnection& operator=(const UrlConnection&) = delete;

    void start();
    // Stops the exchange; no event follows.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // Qt keeps at most this many unread bytes of a reply (0: no bound); set
    // before start.
    void setReadBufferLimit(int64_t bytes) { m_readLimit = bytes; }
    // While held, no data (and no end) is delivered and, with a read-buffer
    // limit, the server is not read either; releasing delivers what waited.
    void holdReading(bool held);
    // The request being sent now (changes with every followed redirect).
    const UrlRequest& currentRequest() const { return m_request; }

    // Milliseconds of silence after which a transfer fails; 60 s unless set.
    static int transferTimeout();
    static void setTransferTimeout(int milliseconds);

    // The calling thread's manager, made on first use.
    static QNetworkAccessManager* threadManager();
    // Group 0: threadManager(). Others: one of groupCount managers of the
    // calling thread (groups above groupCount wrap round), made on first use and set up
    // like threadManager(); each reads its replies on a network thread of its
    // own.
    static constexpr int groupCount = 5;
    static QNetworkAccessManager* groupManager(int group);

private:
    void send();
    void dropReply();
    void onMetaData();
    void onReadyRead();
    void onFinished();
    void onUploadProgress(qint64 sent, qint64 total);
    bool deliverResponse();
    bool offerRedirect(const UrlResponse& response);
    void fail(int code, const QString& reason);
    UrlResponse responseOfReply() const;

    UrlRequest m_request;
    IUrlConnectionClient* m_client;
    QNetworkAccessManager* m_manager;
    QPointer<QNetworkReply> m_reply;
    bool m_started = false;
    bool m_cancelled = false;
    bool m_responseDelivered = false;
    bool m_redirectRefused = false;
    qint64 m_uploadSent = 0;
    int64_t m_readLimit = 0;
    bool m_readHeld = false;
    bool m_finishHeld = false;
    // Cleared on destruction, so a callback that deleted us stops at once.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    static std::atomic<int> s_transferTimeout;
};

} // namespace VqNet
