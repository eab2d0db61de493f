#pragma once
#include "net/http/UrlRequest.h"
#include <QString>
#include <atomic>
#include <memory>

class QNetworkProxy;
class QObject;
class QTcpSocket;
class QTimer;

namespace VqNet {

class BodyInflater;
class ResponseReader;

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

// One HTTP/1.1 or HTTPS exchange of our own over a socket of the thread's
// connection pool, on the thread that made it (which runs a Qt event loop).
// The response is read by ResponseReader, linear in its bytes however many
// fields its head has. The request's head and body go out in one write, on a
// socket without Nagle's delay. Redirects are offered to the client, never
// followed on their own; cookies are left to the caller; nothing is cached;
// TLS certificates are verified (Qt's default configuration); a gzip or
// deflate body is inflated unless the request set its own Accept-Encoding; a
// transfer that stays silent longer than the transfer time-out fails with
// UrlErrorTimedOut.
class UrlConnection {
public:
    // group: the pool's connections of that group (0 the shared one; others
    // wrap round at groupCount) carry the exchange.
    UrlConnection(const UrlRequest& request, IUrlConnectionClient* client, int group = 0);
    ~UrlConnection();
    UrlConnection(const UrlConnection&) = delete;
    UrlConnection& operator=(const UrlConnection&) = delete;

    void start();
    // Stops the exchange; no event follows.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    // At most this many unread bytes are taken from the server while reading
    // is held (0: no bound); set before start.
    void setReadBufferLimit(int64_t bytes) { m_readLimit = bytes; }
    // While held, no data (and no end) is delivered and, with a read-buffer
    // limit, the server is not read either; releasing delivers what waited.
    void holdReading(bool held);
    // The request being sent now (changes with every followed redirect).
    const UrlRequest& currentRequest() const { return m_request; }

    // Milliseconds of silence after which a transfer fails; 60 s unless set.
    static int transferTimeout();
    static void setTransferTimeout(int milliseconds);
    // Closes the calling thread's idle connections: the next exchanges open
    // new ones.
    static void closeIdleConnections();
    static constexpr int groupCount = 5;

private:
    void send();
    void attach(QTcpSocket* socket, bool reused);
    void writeRequest();
    void onReadable();
    void onClosed();
    void onSocketError();
    void onBytesWritten(qint64 bytes);
    void onTimeout();
    QByteArray readPiece(QTcpSocket& socket) const;
    bool takeBody(const QByteArray& bytes);
    bool onHead();
    bool answerChallenge();
    bool offerRedirect(const UrlResponse& response);
    bool deliverResponse();
    bool deliverData(QByteArray data);
    void finish();
    void releaseSocket(bool reusable);
    void fail(int code, const QString& reason);
    void retryFresh();

    UrlRequest m_request;
    IUrlConnectionClient* m_client;
    int m_group;
    bool m_started = false;
    bool m_cancelled = false;
    int64_t m_readLimit = 0;
    bool m_readHeld = false;
    bool m_closedWhileHeld = false;
    // The exchange now on the wire.
    int m_ticket = 0;
    QTcpSocket* m_socket = nullptr;
    bool m_reused = false;
    bool m_retried = false;
    bool m_challengeAnswered = false;
    bool m_anyResponseBytes = false;
    bool m_viaProxy = false;
    std::unique_ptr<QNetworkProxy> m_proxy;
    std::unique_ptr<QObject> m_watch; // receiver of the socket's signals
    std::unique_ptr<QTimer> m_silence;
    std::unique_ptr<ResponseReader> m_reader;
    std::unique_ptr<BodyInflater> m_inflater;
    bool m_responseDelivered = false;
    int64_t m_headBytesToWrite = 0;
    int64_t m_bodySent = 0;
    // Cleared on destruction, so a callback that deleted us stops at once.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);

    static std::atomic<int> s_transferTimeout;
};

} // namespace VqNet
