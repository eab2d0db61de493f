#include "net/http/UrlConnection.h"
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

namespace VqNet {

const char* const urlErrorDomain = "URLLoadingErrorDomain";

std::atomic<int> UrlConnection::s_transferTimeout { 60000 };

namespace {

bool isHttpScheme(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isFollowedRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Qt reports HTTP statuses of 400 and above as errors too; those are answers,
// not failures.
bool isHttpStatusError(QNetworkReply::NetworkError error)
{
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
        || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

int urlErrorOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return UrlErrorCannotConnectToHost;
    case QNetworkReply::RemoteHostClosedError:
        return UrlErrorNetworkConnectionLost;
    case QNetworkReply::HostNotFoundError:
        return UrlErrorCannotFindHost;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // only Qt's transfer time-out aborts a reply we still hear
        return UrlErrorTimedOut;
    case QNetworkReply::SslHandshakeFailedError:
        return UrlErrorServerCertificateUntrusted;
    case QNetworkReply::ProtocolUnknownError:
        return UrlErrorUnsupportedUrl;
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        return UrlErrorBadServerResponse;
    case QNetworkReply::AuthenticationRequiredError:
        return UrlErrorUserCancelledAuthentication;
    default:
        return UrlErrorUnknown;
    }
}

QNetworkRequest networkRequestOf(const UrlRequest& request)
{
    QNetworkRequest out(request.url);
    for (const auto& field : request.headers)
        out.setRawHeader(field.first, field.second);
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    out.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    out.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    out.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Qt answers a challenge from the address's user and password, and only
    // once for one address; without them nothing is answered (no stored
    // credentials are looked up either), and the 401 is the response.
    const bool fromUrl = request.answerChallengeFromUrl && !request.url.userName().isEmpty();
    out.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, fromUrl ? QNetworkRequest::Automatic : QNetworkRequest::Manual);
    out.setTransferTimeout(UrlConnection::transferTimeout());
    return out;
}

} // namespace

UrlConnection::UrlConnection(const UrlRequest& request, IUrlConnectionClient* client, QNetworkAccessManager* manager)
    : m_request(request)
    , m_client(client)
    , m_manager(manager ? manager : threadManager())
{
}

UrlConnection::~UrlConnection()
{
    *m_alive = false;
    dropReply();
}

int UrlConnection::transferTimeout()
{
    return s_transferTimeout.load();
}

void UrlConnection::setTransferTimeout(int milliseconds)
{
    s_transferTimeout = milliseconds > 0 ? milliseconds : 60000;
}

QNetworkAccessManager* UrlConnection::threadManager()
{
    return groupManager(0);
}

QNetworkAccessManager* UrlConnection::groupManager(int group)
{
    // Group 0 is the thread's shared manager; the others have connections of
    // their own. Every request sets its own cookie, cache, redirect and
    // challenge rules (networkRequestOf) and proxy and TLS defaults are
    // process-wide, so all of them behave alike. The application thread's
    // managers go with the application object; any other thread's with the
    // thread.
    thread_local QPointer<QNetworkAccessManager> shared[groupCount + 1];
    thread_local std::unique_ptr<QNetworkAccessManager> owned[groupCount + 1];
    const unsigned slot = group == 0 ? 0 : 1 + unsigned(group - 1) % groupCount;
    if (shared[slot])
        return shared[slot];
    QCoreApplication* app = QCoreApplication::instance();
    if (app && app->thread() == QThread::currentThread()) {
        shared[slot] = new QNetworkAccessManager(app);
    } else {
        owned[slot] = std::make_unique<QNetworkAccessManager>();
        shared[slot] = owned[slot].get();
    }
    return shared[slot];
}

void UrlConnection::start()
{
    if (m_started || m_cancelled)
        return;
    m_started = true;
    send();
}

void UrlConnection::cancel()
{
    m_cancelled = true;
    dropReply();
}

void UrlConnection::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    reply->disconnect();
    reply->abort();
    reply->deleteLater();
}

void UrlConnection::send()
{
    if (!isHttpScheme(m_request.url) || !m_request.url.isValid() || m_request.url.host().isEmpty()) {
        // Reported from the loop, like every other event.
        std::weak_ptr<bool> alive = m_alive;
        QMetaObject::invokeMethod(
            m_manager, [this, alive] {
                if (!alive.expired() && !m_cancelled)
                    fail(UrlErrorUnsupportedUrl, QStringLiteral("unsupported URL"));
            },
            Qt::QueuedConnection);
        return;
    }
    m_responseDelivered = false;
    m_redirectRefused = false;
    m_uploadSent = 0;
    const QNetworkRequest request = networkRequestOf(m_request);
    const QByteArray method = m_request.method.toUpper();
    if (method == "GET" && m_request.body.isEmpty())
        m_reply = m_manager->get(request);
    else if (method == "HEAD")
        m_reply = m_manager->head(request);
    else
        m_reply = m_manager->sendCustomRequest(request, method, m_request.body);
    QNetworkReply* reply = m_reply;
    if (m_readLimit > 0)
        reply->setReadBufferSize(m_readLimit);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this] { onMetaData(); });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [this] { onReadyRead(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this] { onFinished(); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [this](qint64 sent, qint64 total) { onUploadProgress(sent, total); });
}

UrlResponse UrlConnection::responseOfReply() const
{
    UrlResponse response;
    response.url = m_reply->url();
    response.statusCode = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.reasonPhrase = m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
    response.expectedContentLength = length.isValid() ? length.toLongLong() : -1;
    for (const auto& field : m_reply->rawHeaderPairs()) {
        // Qt joins repeated Set-Cookie fields with line breaks, others with commas.
        if (field.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0) {
            for (const QByteArray& value : field.second.split('\n'))
                response.headers.append({ field.first, value });
        } else {
            response.headers.append(field);
        }
    }
    return response;
}

void UrlConnection::onMetaData()
{
    if (!m_reply || m_responseDelivered || m_redirectRefused)
        return;
    const UrlResponse response = responseOfReply();
    if (response.statusCode == 0)
        return; // no head yet
    if (isFollowedRedirect(response.statusCode) && !response.header("Location").isEmpty()) {
        if (offerRedirect(response))
            return;
        m_redirectRefused = true;
    }
    deliverResponse();
}

bool UrlConnection::offerRedirect(const UrlResponse& response)
{
    const QUrl location = QUrl(QString::fromUtf8(response.header("Location")));
    UrlRequest proposed = m_request;
    proposed.url = m_request.url.resolved(location);
    const QByteArray method = m_request.method.toUpper();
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
    dropReply();
    m_request = proposed;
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
    std::weak_ptr<bool> alive = m_alive;
    m_client->didReceiveResponse(this, responseOfReply());
    return !alive.expired() && !m_cancelled;
}

void UrlConnection::onReadyRead()
{
    if (!m_reply)
        return;
    if (!m_responseDelivered) {
        // The head always precedes the body; a reply still waiting for the
        // redirect decision has none to give.
        if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 0)
            return;
        // The client may end the connection while it hears the head.
        std::weak_ptr<bool> alive = m_alive;
        onMetaData();
        if (alive.expired() || m_cancelled || !m_reply || !m_responseDelivered)
            return;
    }
    if (m_readHeld)
        return;
    // Reading exactly what is there takes a single buffered chunk over as it
    // is; readAll copies every chunk into a new array.
    const QByteArray data = m_reply->read(m_reply->bytesAvailable());
    if (data.isEmpty())
        return;
    m_client->didReceiveData(this, data, data.size());
}

void UrlConnection::holdReading(bool held)
{
    if (m_readHeld == held)
        return;
    m_readHeld = held;
    if (held || !m_reply)
        return;
    // From the loop, like every other event.
    std::weak_ptr<bool> alive = m_alive;
    QPointer<QNetworkReply> reply = m_reply;
    QMetaObject::invokeMethod(
        m_reply, [this, alive, reply] {
            if (alive.expired() || !reply || m_reply != reply || m_readHeld)
                return;
            if (m_finishHeld) {
                m_finishHeld = false;
                onFinished();
            } else {
                onReadyRead();
            }
        },
        Qt::QueuedConnection);
}

void UrlConnection::onFinished()
{
    if (!m_reply)
        return;
    if (m_readHeld && m_responseDelivered) {
        m_finishHeld = true; // the unread data comes first
        return;
    }
    QNetworkReply* reply = m_reply;
    const QNetworkReply::NetworkError error = reply->error();
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 0;
    if (error == QNetworkReply::NoError || (answered && isHttpStatusError(error))) {
        std::weak_ptr<bool> alive = m_alive;
        if (!m_responseDelivered) {
            onMetaData();
            if (alive.expired() || m_cancelled || m_reply != reply)
                return;
        }
        onReadyRead();
        if (alive.expired() || m_cancelled || m_reply != reply)
            return;
        dropReply();
        m_client->didFinishLoading(this);
        return;
    }
    const int code = urlErrorOf(error);
    const QString reason = reply->errorString();
    dropReply();
    fail(code, reason);
}

void UrlConnection::onUploadProgress(qint64 sent, qint64 total)
{
    if (sent <= m_uploadSent)
        return;
    const qint64 step = sent - m_uploadSent;
    m_uploadSent = sent;
    m_client->didSendBodyData(this, step, sent, total);
}

void UrlConnection::fail(int code, const QString& reason)
{
    m_cancelled = true;
    m_client->didFail(this, code, reason);
}

} // namespace VqNet
