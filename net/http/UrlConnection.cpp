/*
 * Runs one HTTP or HTTPS exchange at a time over a pooled socket and turns its progress into
 * client calls. send() asks the pool for a socket, attach() wires its signals and connects it,
 * writeRequest() sends, and onReadable() passes pieces through ResponseReader and, for a coded
 * body, BodyInflater to the client. An answered challenge, a followed redirect or a retry goes
 * back to send() on the same object. A client call may delete or cancel the connection, so code
 * that continues after one checks m_alive first, then m_cancelled. A held socket is released
 * before the final didFinishLoading or didFail.
 */
#include "net/http/UrlConnection.h"
#include "net/http/BodyInflater.h"
#include "net/http/ConnectionPool.h"
#include "net/http/ReadBuffers.h"
#include "net/http/ResponseReader.h"
#include <QNetworkProxy>
#include <QSslSocket>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace VqNet {

const char* const urlErrorDomain = "URLLoadingErrorDomain";

// Shared by the connections of all threads, hence atomic; attach() reads it, so a change reaches
// sockets attached afterwards and not a timer already set up.
std::atomic<int> UrlConnection::s_transferTimeout { 60000 };

namespace {

bool isHttpScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Any other 3xx, such as 304, goes to the client as an ordinary response.
bool isFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// onSocketError() sends RemoteHostClosedError to onClosed() instead, because a close can also be
// the regular end of a body.
int urlErrorOf(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return UrlErrorCannotConnectToHost;
    case QAbstractSocket::RemoteHostClosedError:
        return UrlErrorNetworkConnectionLost;
    case QAbstractSocket::HostNotFoundError:
        return UrlErrorCannotFindHost;
    case QAbstractSocket::SocketTimeoutError:
        return UrlErrorTimedOut;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInvalidUserDataError:
        return UrlErrorServerCertificateUntrusted;
    case QAbstractSocket::SslInternalError:
        return UrlErrorSecureConnectionFailed;
    default:
        return UrlErrorUnknown;
    }
}

bool isTls(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

int portOf(const QUrl& url)
{
    return url.port(isTls(url) ? 443 : 80);
}

// The request head, written from the request as it stands: the callers'
// fields in their order, then what HTTP/1.1 needs that they left out.
QByteArray requestHead(const UrlRequest& request, bool addAcceptEncoding, const QByteArray& authorization, bool toProxy)
{
    const QUrl& url = request.url;
    // What is left is path and query. An address with a query but no path gives "?q=1", which
    // becomes "/?q=1", since the request line needs a leading slash.
    QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (target.isEmpty() || target[0] != '/')
        target.prepend('/');
    if (toProxy) // the absolute form (RFC 9112 3.2.2)
        target = url.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment | QUrl::RemovePath | QUrl::RemoveQuery) + target;
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // A colon in the host means an IPv6 literal, which needs brackets to keep it apart from a
    // port.
    if (host.contains(':'))
        host = '[' + host + ']';
    // A port equal to the scheme's default is left out even when the URL spells it: 443 on https
    // adds nothing, 8080 gives "host:8080".
    if (url.port() >= 0 && url.port() != (isTls(url) ? 443 : 80))
        host += ':' + QByteArray::number(url.port());
    QByteArray head;
    // Room for the body too, because writeRequest() appends it to this same array.
    head.reserve(256 + request.body.size());
    const QByteArray method = request.method.toUpper();
    head += method + ' ' + target + " HTTP/1.1\r\n";
    if (!request.hasHeader("Host"))
        head += "Host: " + host + "\r\n";
    for (const auto& field : request.headers)
        head += field.first + ": " + field.second + "\r\n";
    // An empty POST, PUT or PATCH still announces "Content-Length: 0", so the server does not have
    // to guess whether a body follows.
    const bool sendsBody = !request.body.isEmpty() || method == "POST" || method == "PUT" || method == "PATCH";
    if (sendsBody && !request.hasHeader("Content-Length"))
        head += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    if (!request.hasHeader("Connection"))
        head += "Connection: keep-alive\r\n";
    if (addAcceptEncoding)
        head += "Accept-Encoding: gzip, deflate\r\n";
    if (!authorization.isEmpty())
        head += "Authorization: " + authorization + "\r\n";
    // The blank line must stay the last two bytes: writeRequest() counts back from the end to
    // insert the proxy credentials.
    head += "\r\n";
    return head;
}

// The HTTP proxy a plain http request goes through, if any. An https
// request's socket tunnels through the proxy itself.
QNetworkProxy httpProxyFor(const QUrl& url)
{
    if (isTls(url))
        return QNetworkProxy(QNetworkProxy::NoProxy);
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    const QNetworkProxy proxy = proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first();
    // Other kinds, SOCKS for one, are returned as NoProxy, so the request keeps its origin form
    // and the socket is told to connect to the URL's own host.
    const bool http = proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy;
    return http ? proxy : QNetworkProxy(QNetworkProxy::NoProxy);
}

// A Basic challenge among the response's WWW-Authenticate fields.
bool offersBasic(const UrlResponse& response)
{
    for (const QByteArray& value : response.headerValues("WWW-Authenticate")) {
        // The scheme is matched in any case at the start of a field's value, so "BASIC realm=x"
        // counts.
        if (value.trimmed().toLower().startsWith("basic"))
            return true;
    }
    return false;
}

} // namespace

// Group 0 stays 0 and positive groups wrap into 1 to groupCount: with 5 groups, 5 stays 5, 6
// becomes 1 and 7 becomes 2.
UrlConnection::UrlConnection(const UrlRequest& request, IUrlConnectionClient* client, int group)
    : m_request(request)
    , m_client(client)
    , m_group(group == 0 ? 0 : 1 + (group - 1) % groupCount)
{
}

UrlConnection::~UrlConnection()
{
    *m_alive = false;
    releaseSocket(false);
}

int UrlConnection::transferTimeout()
{
    return s_transferTimeout.load();
}

void UrlConnection::setTransferTimeout(int milliseconds)
{
    // Zero or a negative value restores the default of one minute.
    s_transferTimeout = milliseconds > 0 ? milliseconds : 60000;
}

void UrlConnection::closeIdleConnections()
{
    ConnectionPool::forThread().closeIdle();
}

// Works once per object; a second call, or a call after cancel(), does nothing.
void UrlConnection::start()
{
    if (m_started || m_cancelled)
        return;
    m_started = true;
    send();
}

// The flag is what loops and queued callbacks further up the stack look at when the client cancels
// from inside one of its calls. The socket is not reusable, as part of a response may still be on
// its way.
void UrlConnection::cancel()
{
    m_cancelled = true;
    releaseSocket(false);
}

// Ends our hold on the socket, or on the place in the pool's queue. Members are cleared before the
// pool is called, and a second call finds no ticket and does nothing. Destroying m_watch also
// drops a call that holdReading() queued on it.
void UrlConnection::releaseSocket(bool reusable)
{
    m_watch.reset(); // no signal of the socket reaches us any more
    m_silence.reset();
    if (m_ticket) {
        const int ticket = m_ticket;
        m_ticket = 0;
        m_socket = nullptr;
        ConnectionPool::forThread().giveBack(ticket, reusable);
        ConnectionPool::forThread().cancel(ticket); // still waiting: not answered
    }
}

void UrlConnection::send()
{
    const QUrl& url = m_request.url;
    if (!isHttpScheme(url) || !url.isValid() || url.host().isEmpty()) {
        // Reported from the loop, like every other event.
        std::weak_ptr<bool> alive = m_alive;
        QMetaObject::invokeMethod(
            QThread::currentThread(), [this, alive] {
                if (!alive.expired() && !m_cancelled)
                    fail(UrlErrorUnsupportedUrl, QStringLiteral("unsupported URL"));
            },
            Qt::QueuedConnection);
        return;
    }
    // State of a single exchange starts afresh here. m_retried and m_challengeAnswered are
    // deliberately not among it: they limit how often send() is repeated.
    m_responseDelivered = false;
    m_anyResponseBytes = false;
    m_bodySent = 0;
    m_closedWhileHeld = false;
    // The reader has to know about HEAD, whose response has no body even when it carries a
    // Content-Length.
    m_reader = std::make_unique<ResponseReader>(m_request.method.toUpper() == "HEAD");
    m_inflater.reset();
    const QNetworkProxy proxy = httpProxyFor(url);
    m_viaProxy = proxy.type() != QNetworkProxy::NoProxy;
    ConnectionPool::Origin origin { isTls(url), url.host().toLower(), portOf(url), m_group };
    // Through a proxy the pool is asked for a connection to the proxy, so requests to different
    // hosts can share one. m_proxy keeps its old value on a later direct exchange, which is why
    // its users test m_viaProxy as well.
    if (m_viaProxy) {
        origin.host = proxy.hostName().toLower();
        origin.port = proxy.port();
        m_proxy = std::make_unique<QNetworkProxy>(proxy);
    }
    std::weak_ptr<bool> alive = m_alive;
    m_ticket = ConnectionPool::forThread().ask(origin, [this, alive](QTcpSocket* socket, bool reused) {
        if (!alive.expired())
            attach(socket, reused);
    });
}

// Called with the pool's answer. A reused socket is already connected and gets the request at
// once; a fresh one is connected here, and the request waits for its signal.
void UrlConnection::attach(QTcpSocket* socket, bool reused)
{
    m_socket = socket;
    m_reused = reused;
    m_watch = std::make_unique<QObject>();
    QObject* watch = m_watch.get();
    // Started before connecting, so the connection and handshake count as silence too. Writing and
    // arriving data restart it: it limits the gaps, not the whole transfer, and a download of ten
    // minutes passes a limit of 60 s if data keeps coming.
    m_silence = std::make_unique<QTimer>();
    m_silence->setSingleShot(true);
    m_silence->setInterval(transferTimeout());
    QObject::connect(m_silence.get(), &QTimer::timeout, watch, [this] { onTimeout(); });
    m_silence->start();
    // Set in both cases, since a reused socket may still carry the limit of its previous user; 0
    // means unbounded.
    if (m_readLimit > 0)
        socket->setReadBufferSize(m_readLimit);
    else
        socket->setReadBufferSize(0);
    QObject::connect(socket, &QIODevice::readyRead, watch, [this] { onReadable(); });
    QObject::connect(socket, &QAbstractSocket::disconnected, watch, [this] { onClosed(); });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, watch, [this] { onSocketError(); });
    QObject::connect(socket, &QIODevice::bytesWritten, watch, [this](qint64 n) { onBytesWritten(n); });
    if (reused) {
        writeRequest();
        return;
    }
    const QUrl& url = m_request.url;
    // On TLS the request waits for encrypted, not connected, so that nothing is written before the
    // handshake is complete.
    if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
        QObject::connect(tls, &QSslSocket::encrypted, watch, [this] { writeRequest(); });
        tls->connectToHostEncrypted(url.host(), quint16(portOf(url)));
    } else if (m_viaProxy && m_proxy) {
        // We speak to the proxy ourselves.
        socket->setProxy(QNetworkProxy::NoProxy);
        QObject::connect(socket, &QAbstractSocket::connected, watch, [this] { writeRequest(); });
        socket->connectToHost(m_proxy->hostName(), quint16(m_proxy->port()));
    } else {
        QObject::connect(socket, &QAbstractSocket::connected, watch, [this] { writeRequest(); });
        socket->connectToHost(url.host(), quint16(portOf(url)));
    }
}

void UrlConnection::writeRequest()
{
    if (!m_socket)
        return;
    // The head and a small body leave in one segment, and nothing waits for
    // the peer's delayed acknowledgement of the head.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QByteArray authorization;
    if (m_challengeAnswered)
        authorization = "Basic " + (m_request.url.userName(QUrl::FullyDecoded) + QLatin1Char(':') + m_request.url.password(QUrl::FullyDecoded)).toUtf8().toBase64();
    const bool ownEncoding = !m_request.hasHeader("Accept-Encoding");
    QByteArray bytes = requestHead(m_request, ownEncoding, authorization, m_viaProxy);
    if (m_viaProxy && m_proxy && !m_proxy->user().isEmpty() && !m_request.hasHeader("Proxy-Authorization")) {
        const QByteArray credentials = (m_proxy->user() + QLatin1Char(':') + m_proxy->password()).toUtf8().toBase64();
        // The head ends with the last field's CR LF and then the blank line's CR LF; two bytes
        // before the end is between them, so the new field becomes the last one.
        bytes.insert(bytes.size() - 2, "Proxy-Authorization: Basic " + credentials + "\r\n");
    }
    // Measured after the proxy field is in and before the body is appended, so that
    // onBytesWritten() can tell head bytes from body bytes.
    m_headBytesToWrite = bytes.size();
    bytes += m_request.body;
    m_socket->write(bytes);
    if (m_silence)
        m_silence->start();
}

// The signal counts head and body together, so the head's share is taken off first. With a head of
// 200 and a body of 1000, a signal of 700 reports 500 of 1000, and the next one of 500 reports
// 1000 of 1000.
void UrlConnection::onBytesWritten(qint64 bytes)
{
    if (m_silence)
        m_silence->start();
    int64_t body = bytes;
    if (m_headBytesToWrite > 0) {
        const int64_t head = std::min<int64_t>(m_headBytesToWrite, bytes);
        m_headBytesToWrite -= head;
        body -= head;
    }
    if (body <= 0 || m_request.body.isEmpty())
        return;
    m_bodySent += body;
    m_client->didSendBodyData(this, body, m_bodySent, m_request.body.size());
}

void UrlConnection::onTimeout()
{
    // The single-shot timer stays stopped here; onReadable() starts it again once reading is
    // released.
    if (m_readHeld)
        return; // we hold the reading; the server is not silent
    releaseSocket(false);
    fail(UrlErrorTimedOut, QStringLiteral("Operation timed out"));
}

void UrlConnection::onReadable()
{
    if (!m_socket || m_readHeld)
        return;
    if (m_silence)
        m_silence->start();
    // Taken before the loop because this object may be gone after takeBody(); the locals are then
    // all that may be touched.
    std::weak_ptr<bool> alive = m_alive;
    QTcpSocket* socket = m_socket;
    while (socket->bytesAvailable() > 0) {
        const QByteArray bytes = readPiece(*socket);
        if (bytes.isEmpty())
            break;
        m_anyResponseBytes = true;
        // The order matters: alive is tested before any member is read. A different m_socket means
        // a redirect or a repeat has replaced the exchange. When the client holds reading during a
        // call, the rest stays in the socket.
        if (!takeBody(bytes) || alive.expired() || m_cancelled || m_socket != socket || m_readHeld)
            return;
    }
}

QByteArray UrlConnection::readPiece(QTcpSocket& socket) const
{
    // Whatever the socket holds, in one piece; but a body of known length is
    // read up to its end only, so that every piece of it is body from end to
    // end and goes to the client uncopied, and a head only in small pieces,
    // so that little of the body comes with it (those bytes are copied).
    constexpr int64_t headPiece = 16 * 1024;
    // With 40000 bytes waiting and no complete head, 16384 are read. With the head complete, 8000
    // waiting and an expected body length of 5000, 5000 are read.
    const int64_t available = socket.bytesAvailable();
    int64_t size = available;
    if (!m_reader->headComplete())
        size = std::min(available, headPiece);
    else if (const int64_t left = m_reader->expectedBodyLength(); left > 0)
        size = std::min(available, left);
    return ReadBuffers::forThread().read(socket, size);
}

// False tells onReadable() to stop at once: the exchange has failed, finished or been replaced, or
// the client has ended it, perhaps by deleting this object.
bool UrlConnection::takeBody(const QByteArray& bytes)
{
    std::weak_ptr<bool> alive = m_alive;
    // Noted before feeding, so that onHead() runs for the one piece that completes the head.
    const bool hadHead = m_reader->headComplete();
    QByteArray body;
    if (!m_reader->feed(bytes, body)) {
        releaseSocket(false);
        fail(UrlErrorBadServerResponse, QStringLiteral("malformed response"));
        return false;
    }
    if (!hadHead && m_reader->headComplete()) {
        QTcpSocket* socket = m_socket;
        if (!onHead() || alive.expired() || m_cancelled || m_socket != socket)
            return false;
    }
    if (!body.isEmpty() && !deliverData(std::move(body)))
        return false;
    // Tested after the delivery, because the last piece can bring data and the end together.
    if (m_reader->isDone()) {
        finish();
        return false;
    }
    return true;
}

// False means the response goes no further here: another request is on its way, or the connection
// has ended. The inflater has to exist before deliverResponse(), which adapts the announced length
// to it.
bool UrlConnection::onHead()
{
    UrlResponse response = m_reader->head();
    response.url = m_request.url;
    if (response.statusCode == 401 && answerChallenge())
        return false;
    if (isFollowedRedirect(response.statusCode) && !response.header("Location").isEmpty()) {
        if (offerRedirect(response))
            return false;
    }
    // The same test as in writeRequest(): a body is decoded here only when the Accept-Encoding
    // sent was our own.
    if (!m_request.hasHeader("Accept-Encoding") && BodyInflater::handles(response.header("Content-Encoding")))
        m_inflater = std::make_unique<BodyInflater>();
    return deliverResponse();
}

bool UrlConnection::answerChallenge()
{
    // Once, from the address's user and password; without them the 401 is
    // the response.
    if (!m_request.answerChallengeFromUrl || m_request.url.userName().isEmpty() || m_challengeAnswered || !offersBasic(m_reader->head()))
        return false;
    // Set before send(), as it makes writeRequest() add the credentials, and it lets a second 401
    // through as the response. The socket is dropped because the first 401's body may be unread on
    // it.
    m_challengeAnswered = true;
    releaseSocket(false);
    send();
    return true;
}

// True means the redirect response needs no delivery: it was followed, it failed, or the client
// ended the connection. False makes onHead() deliver it. Changes go to a copy, so a refusal leaves
// m_request as it was.
bool UrlConnection::offerRedirect(const UrlResponse& response)
{
    const QUrl location = QUrl(QString::fromUtf8(response.header("Location")));
    UrlRequest proposed = m_request;
    proposed.url = m_request.url.resolved(location);
    const QByteArray method = m_request.method.toUpper();
    // A POST answered with 302 becomes GET, and with 307 stays a POST with its body. A PUT stays
    // PUT on 301 but becomes GET on 303; HEAD stays HEAD throughout.
    const bool toGet = (response.statusCode == 303 && method != "HEAD")
        || ((response.statusCode == 301 || response.statusCode == 302) && method == "POST");
    if (toGet) {
        proposed.method = "GET";
        proposed.body.clear();
        proposed.removeHeader("Content-Type");
        proposed.removeHeader("Content-Length");
    }
    // Credentials meant for one host are not sent on to another.
    if (proposed.url.host().compare(m_request.url.host(), Qt::CaseInsensitive) != 0)
        proposed.removeHeader("Authorization");

    std::weak_ptr<bool> alive = m_alive;
    const bool follow = m_client->willSendRequest(this, proposed, response);
    if (alive.expired() || m_cancelled)
        return true; // nothing more to do or say
    if (!follow)
        return false;
    releaseSocket(false);
    m_request = proposed;
    // The new address may bring its own user and password, which may again be tried once.
    m_challengeAnswered = false;
    // Tested after the client's call, since both the server and the client can have set the
    // scheme.
    if (!isHttpScheme(m_request.url)) {
        fail(UrlErrorUnsupportedUrl, QStringLiteral("unsupported URL"));
        return true;
    }
    send();
    return true;
}

bool UrlConnection::deliverResponse()
{
    if (m_responseDelivered)
        return true;
    m_responseDelivered = true;
    UrlResponse response = m_reader->head();
    response.url = m_request.url;
    if (m_inflater) {
        // The length announced is the coded one.
        response.expectedContentLength = -1;
        // Backwards, so that a removal does not shift the fields still to be looked at. A coded
        // length left in place would disagree with the bytes the client receives.
        for (int i = response.headers.size() - 1; i >= 0; --i) {
            if (response.headers[i].first.compare("Content-Length", Qt::CaseInsensitive) == 0)
                response.headers.removeAt(i);
        }
    }
    std::weak_ptr<bool> alive = m_alive;
    m_client->didReceiveResponse(this, response);
    return !alive.expired() && !m_cancelled;
}

bool UrlConnection::deliverData(QByteArray data)
{
    if (m_inflater) {
        QByteArray inflated;
        if (!m_inflater->inflate(data, inflated)) {
            releaseSocket(false);
            fail(UrlErrorBadServerResponse, QStringLiteral("bad content encoding"));
            return false;
        }
        data = std::move(inflated);
        // The inflater can take in bytes without giving any out yet; the client is not called with
        // an empty piece.
        if (data.isEmpty())
            return true;
    }
    std::weak_ptr<bool> alive = m_alive;
    const qint64 size = data.size();
    m_client->didReceiveData(this, data, size);
    return !alive.expired() && !m_cancelled;
}

void UrlConnection::finish()
{
    // Returned to the pool before the client hears of the end, so the socket is no longer ours if
    // didFinishLoading starts another exchange or deletes this object.
    releaseSocket(m_reader->keepsConnection());
    m_cancelled = true; // nothing follows the end
    m_client->didFinishLoading(this);
}

// m_retried is not cleared again, so one connection object retries at most once, redirects
// included.
void UrlConnection::retryFresh()
{
    // A kept connection the server had closed before our request reached
    // it: once more on a new one.
    m_retried = true;
    releaseSocket(false);
    send();
}

void UrlConnection::onClosed()
{
    if (!m_socket)
        return;
    if (m_readHeld) {
        m_closedWhileHeld = true; // the unread data comes first
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    QTcpSocket* socket = m_socket;
    // Bytes that arrived before the close may still be buffered, and they can complete the
    // response or lead to a redirect; hence the checks that follow.
    onReadable();
    if (alive.expired() || m_cancelled || m_socket != socket)
        return;
    if (m_reused && !m_anyResponseBytes && !m_retried) {
        retryFresh();
        return;
    }
    // A body without an announced length ends with the connection, so a close can be success. The
    // reader decides; a body cut short falls through to the failure below.
    if (m_reader->headComplete() && m_reader->endOfStream()) {
        if (!m_responseDelivered && !deliverResponse())
            return;
        finish();
        return;
    }
    releaseSocket(false);
    fail(UrlErrorNetworkConnectionLost, QStringLiteral("The network connection was lost."));
}

void UrlConnection::onSocketError()
{
    if (!m_socket)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    // One close can raise both this error and disconnected. Whichever comes first does the work,
    // and once the socket is released the other finds nothing to do.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onClosed();
        return;
    }
    if (m_reused && !m_anyResponseBytes && !m_retried) {
        retryFresh();
        return;
    }
    // Copied first, because releaseSocket() clears m_socket.
    const QString reason = m_socket->errorString();
    releaseSocket(false);
    fail(urlErrorOf(error), reason);
}

void UrlConnection::holdReading(bool held)
{
    if (m_readHeld == held)
        return;
    // While the flag is set, onReadable() and onTimeout() return early and onClosed() merely notes
    // the close, so releasing has to make up for what was skipped.
    m_readHeld = held;
    if (held || !m_socket)
        return;
    // From the loop, like every other event.
    std::weak_ptr<bool> alive = m_alive;
    QTcpSocket* socket = m_socket;
    QMetaObject::invokeMethod(
        m_watch.get(), [this, alive, socket] {
            if (alive.expired() || m_socket != socket || m_readHeld)
                return;
            // onClosed() reads the remaining data itself before it judges the close, so one call
            // is enough.
            if (m_closedWhileHeld) {
                m_closedWhileHeld = false;
                onClosed();
            } else {
                onReadable();
            }
        },
        Qt::QueuedConnection);
}

// The flag goes up first, so the client already sees isCancelled() as true. The client's call
// comes last, as it may delete this object.
void UrlConnection::fail(int code, const QString& reason)
{
    m_cancelled = true;
    m_client->didFail(this, code, reason);
}

} // namespace VqNet
