/*
 * Runs one HTTP exchange over a UrlConnection and reports it to an observer (engine road) or a
 * listener (shell road); start() picks the road and both meet in open(). The connection then calls
 * back into this object: redirects go through willSendRequest and followRedirect, head and body
 * through didReceiveResponse and didReceiveData, the end through reportFinished or reportFailure.
 * m_ended is the latch they share: once it is set, later heads, data and ends are dropped. An
 * observer may call release() from inside a callback, which clears m_observer and leaves the
 * delete to a timer, so m_observer is tested again after calls that may do this.
 */
#include "net/http/HttpTransaction.h"
#include "foundation/settings/CSettingManager.h"
#include "net/http/HttpHooks.h"
#include "net/http/HttpStatusText.h"
#include "net/http/RedirectChains.h"
#include "net/codec/CUnZip.h"
#include "net/transaction/DataLoadHandler.h"
#include "net/transaction/MimeTypeLookup.h"
#include "net/transaction/ResourceHandle.h"
#include "platform/core/ThreadChecks.h"

namespace VqNet {

namespace {

bool isHttpUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool startsWithNoCase(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

// With no settings manager in existence the bytes simply go uncounted; counting does not create
// one.
void addTraffic(int64_t bytes)
{
    if (CSettingManager* settings = CSettingManager::existingInstance())
        settings->traffic().addTransferredBytes(bytes);
}

// The cookie text is a byte string (one character per byte): it goes out
// as the bytes the site set.
bool isCookieField(const QByteArray& name)
{
    return name.compare("Cookie", Qt::CaseInsensitive) == 0;
}

UrlRequest urlRequestOf(const ResourceRequest& request)
{
    UrlRequest out;
    out.url = request.url();
    out.method = request.httpMethod().toLatin1();
    out.body = request.httpBody();
    for (const auto& field : request.httpHeaderFields()) {
        const QByteArray name = field.first.toLatin1();
        // A cookie byte E9 is held as the one character U+00E9. Latin-1 turns it back into E9,
        // while UTF-8 would send the two bytes C3 A9. copyInto makes the reverse choice, so both
        // must change together.
        out.setHeader(name, isCookieField(name) ? field.second.toLatin1() : field.second.toUtf8());
    }
    return out;
}

void copyInto(ResourceRequest& out, const UrlRequest& request)
{
    out.setUrl(request.url);
    out.setHttpMethod(QString::fromLatin1(request.method));
    out.setHttpBody(request.body);
    // The old fields go first: a header that was dropped for the redirect, such as Referer, would
    // otherwise survive from the request that was copied.
    for (const auto& field : out.httpHeaderFields())
        out.removeHttpHeaderField(field.first);
    for (const auto& field : request.headers) {
        out.setHttpHeaderField(QString::fromLatin1(field.first),
            isCookieField(field.first) ? QString::fromLatin1(field.second) : QString::fromUtf8(field.second));
    }
}

const QString redirectTooMany = QStringLiteral("Redirect Too Many");

} // namespace

HttpTransaction::HttpTransaction(const ResourceRequest& request, ITransactionObserver* observer)
    : BaseTransaction(request, observer)
    , m_deleteTimer(this, &HttpTransaction::onDeleteTimer)
{
    // Other observers leave m_handle null. That later decides whether a redirect is handed to the
    // engine or followed here, and whether sent body bytes count as traffic.
    if (auto* loadHandler = dynamic_cast<DataLoadHandler*>(observer))
        m_handle = loadHandler->handle();
}

HttpTransaction::HttpTransaction(const CHttpRequest& request, IHttpTransListener* listener, int id)
    : BaseTransaction(id > 0 ? id : BaseTransaction::nextId())
    , m_response(std::make_unique<CHttpResponse>())
    , m_shellRequest(std::make_unique<CHttpRequest>(request))
    , m_listener(listener)
    , m_deleteTimer(this, &HttpTransaction::onDeleteTimer)
{
}

// m_observer is cleared before transactionGone(), so nothing the observer does in that call
// reaches it again through this object. After release() the pointer is already null and
// transactionGone() is not sent.
HttpTransaction::~HttpTransaction()
{
    m_response.reset();
    m_shellRequest.reset();
    if (m_connection) {
        m_connection->cancel();
        m_connection.reset();
    }
    if (ITransactionObserver* observer = m_observer) {
        m_observer = nullptr;
        observer->transactionGone();
    }
    m_deleteTimer.stop();
}

int HttpTransaction::start()
{
    platform::assertEngineThread();
    if (m_observer)
        return startEngineRoad();
    if (m_listener)
        return startShellRoad();
    return 0;
}

int HttpTransaction::startEngineRoad()
{
    // This copy serves only the check for an empty address: "#top" is cut down to nothing and
    // gives -1. m_request keeps its own address, fragment included.
    QString text = m_request.urlText();
    const int hash = text.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        text.truncate(hash);
    if (text.isEmpty())
        return -1;

    const QByteArray cookie = cookieHeaderForUrl(m_request.url());
    // When the store has no cookie for the address, a Cookie field already in the request stays as
    // it is.
    if (!cookie.isEmpty())
        m_request.setHttpHeaderField(QStringLiteral("Cookie"), QString::fromLatin1(cookie));
    const QString clientParams = clientParamHeaderFor(m_request.url());
    // Only a null text leaves the field out; an empty text that is not null still sets it.
    if (!clientParams.isNull())
        m_request.setHttpHeaderField(QStringLiteral("Vqcpara"), clientParams);
    // A form with files reaches us already flattened: the engine reads the
    // files into the one body it hands over.
    if (m_request.httpMethod().compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0 && m_request.httpBody().isEmpty())
        m_request.setHttpHeaderField(QStringLiteral("Content-Length"), QStringLiteral("0"));
    if (m_request.httpHeaderField(QStringLiteral("Accept")).isEmpty())
        m_request.setHttpHeaderField(QStringLiteral("Accept"), QStringLiteral("*/*"));

    // Carries on the count recorded by the transaction whose redirect caused this load. Without it
    // each hop of a page load would start again at zero and the limit would not be reached.
    m_redirectCount = RedirectChains::take(frameOfLoad(), m_request.url());
    UrlRequest request = urlRequestOf(m_request);
    // The engine road answers a challenge from the address's credentials.
    request.answerChallengeFromUrl = true;
    open(request);
    return 0;
}

const void* HttpTransaction::frameOfLoad() const
{
    const DataLoadHandler* handler = m_handle ? m_handle->dataLoadHandler() : nullptr;
    return handler ? handler->frame() : nullptr;
}

// Adds nothing from the cookie store; on this road stored cookies come in only when followRedirect
// goes on to a next address. For a method other than POST, request.method keeps its default and a
// body is left out.
int HttpTransaction::startShellRoad()
{
    UrlRequest request;
    request.url = QUrl(m_shellRequest->url);
    if (m_shellRequest->method.compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0) {
        request.method = "POST";
        if (m_shellRequest->body())
            request.body = QByteArray(m_shellRequest->body(), m_shellRequest->bodyLength());
    }
    for (const auto& field : m_shellRequest->headers()) {
        const QByteArray name = field.first.toLatin1();
        request.addHeader(name, isCookieField(name) ? field.second.toLatin1() : field.second.toUtf8());
    }
    open(request, shellReadBuffer, m_shellRequest->connectionGroup);
    return 0;
}

void HttpTransaction::open(const UrlRequest& request, int64_t readLimit, int32_t group)
{
    // The client interface is a private base, so the conversion works only inside this class;
    // make_unique could not do it from a plain this.
    IUrlConnectionClient* client = this;
    m_connection = std::make_unique<UrlConnection>(request, client, group);
    // Limit and m_connection are both in place before start(), because the callbacks use
    // m_connection.
    m_connection->setReadBufferLimit(readLimit);
    m_connection->start();
}

// Undoes the hold that didReceiveData sets when the listener is backed up; without this call a
// held reply stays held.
void HttpTransaction::resumeReading()
{
    if (m_connection)
        m_connection->holdReading(false);
}

void HttpTransaction::cancel()
{
    platform::assertEngineThread();
    if (m_connection)
        m_connection->cancel();
}

void HttpTransaction::release()
{
    platform::assertEngineThread();
    // Cleared before cancel(), so that nothing the cancelling sets off is reported to an owner
    // that has let go.
    m_observer = nullptr;
    cancel();
    // The delete waits for the timer because release() may be called from an observer callback,
    // with methods of this object still on the stack.
    m_deleteTimer.startOneShot(0);
}

void HttpTransaction::onDeleteTimer(Timer<HttpTransaction>*)
{
    delete this;
}

// False stops the redirect, and m_ended tells what that means: unset, the 3xx goes on to be
// reported as the response; set, the exchange is over for the receiver and the reply is dropped.
bool HttpTransaction::willSendRequest(UrlConnection* connection, UrlRequest& proposed, const UrlResponse& redirectResponse)
{
    // The caller follows redirects itself: the 3xx becomes the final response.
    if (m_listener && m_shellRequest && m_shellRequest->handOverRedirects)
        return false;
    if (IAppStoreLinks* links = appStoreLinks(); links && links->isAppStoreUrl(proposed.url)) {
        links->handleUrl(proposed.url);
        const QByteArray referer = proposed.header("Referer");
        const QUrl refererUrl(QString::fromUtf8(referer));
        if (referer.isEmpty() || !refererUrl.isValid() || !isHttpUrl(refererUrl)) {
            // Nothing was loaded: say so instead of reporting a finished load.
            reportFailure(UrlErrorCancelled, QStringLiteral("Opened Outside The Browser"));
            return false;
        }
        // followRedirect leaves this address in place when the redirect target is a store link, so
        // the load goes back to the referring page instead of to the store.
        proposed.url = refererUrl;
    }
    // Has to come before followRedirect, which reads the store for the next hop: a cookie set by a
    // 302 is then sent with the very next request.
    storeResponseCookies(redirectResponse);
    // The address of an https page must not go out in clear text, so its Referer is dropped when
    // the proposed address is not https.
    if (proposed.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        && startsWithNoCase(QString::fromUtf8(proposed.header("Referer")), "https:"))
        proposed.removeHeader("Referer");
    const bool follow = followRedirect(proposed, redirectResponse);
    // Ended means that a failure was reported or the engine took the redirect over, so the rest of
    // the reply is not wanted. After a plain refusal the connection must run on to deliver the
    // 3xx.
    if (!follow && m_ended)
        connection->cancel();
    return follow;
}

bool HttpTransaction::followRedirect(UrlRequest& proposed, const UrlResponse& redirectResponse)
{
    if (redirectResponse.statusCode < 300 || redirectResponse.statusCode > 399)
        return false;
    QString location = QString::fromUtf8(redirectResponse.header("Location"));
    if (location.isEmpty())
        return false;
    // The count holds the redirects already taken: 0 to 7 let one more through, 8 fails.
    if (m_redirectCount >= maxRedirects) {
        reportFailure(-1, redirectTooMany);
        return false;
    }
    if (startsWithNoCase(location, "http://command") || startsWithNoCase(location, "ext:")) {
        if (CSettingManager* settings = CSettingManager::existingInstance())
            location = settings->parseCommandUrl(location);
    }
    QUrl target(location);
    // A relative Location is resolved against the address being loaded: "../b" received for the
    // path /x/y/c becomes /x/b.
    if (!target.isValid() || target.isRelative())
        target = m_connection->currentRequest().url.resolved(QUrl(location));
    IAppStoreLinks* links = appStoreLinks();
    if (!(links && links->isAppStoreUrl(target)))
        proposed.url = target;
    // Only web addresses are followed; anything else ends as the 3xx itself.
    if (!isHttpUrl(proposed.url))
        return false;

    if (m_observer) {
        // Starts from m_request so that whatever copyInto does not overwrite carries over to the
        // next hop.
        ResourceRequest newRequest = m_request;
        copyInto(newRequest, proposed);
        if (m_handle) {
            // A page engine load: the engine follows the redirect itself with a
            // new load, which takes the hop count from the side table.
            RedirectChains::record(frameOfLoad(), newRequest.url(), m_redirectCount + 1);
            // The count is recorded before this call, since the engine may start the new load,
            // which takes it, while still inside it.
            m_observer->willSendRequest(newRequest, engineResponse(redirectResponse));
            // Set directly, not through reportFinished: the observer gets neither a finish nor a
            // failure for the hop it has taken over, and the end hook does not run.
            m_ended = true;
            return false;
        }
        m_observer->willSendRequest(newRequest, engineResponse(redirectResponse));
        // The observer may have released or cancelled the transaction during the call.
        if (!m_observer || m_connection->isCancelled())
            return false;
        // An observer refuses the redirect by emptying the address.
        if (newRequest.url().isEmpty())
            return false;
        // Rebuilt from the observer's version so that its changes take effect. That makes a fresh
        // request, hence the challenge flag has to be set again.
        proposed = urlRequestOf(newRequest);
        proposed.answerChallengeFromUrl = true;
        m_request = newRequest;
    }
    // The Cookie field is replaced or removed, not kept: the old value was chosen for the previous
    // address and may not belong to this one.
    const QByteArray cookie = cookieHeaderForUrl(proposed.url);
    if (cookie.isEmpty())
        proposed.removeHeader("Cookie");
    else
        proposed.setHeader("Cookie", cookie);
    if (m_observer)
        m_request.setHttpHeaderField(QStringLiteral("Cookie"), QString::fromLatin1(cookie));
    ++m_redirectCount;
    return true;
}

void HttpTransaction::storeResponseCookies(const UrlResponse& response)
{
    if (!cookieStoreExists())
        return;
    // Under the address that answered, and one cookie per field: the
    // connection hands every field on its own, so a comma inside one is the
    // cookie's own text, not a separator.
    const QUrl url = response.url;
    for (const char* name : { "Set-Cookie", "Set-Cookie2" }) {
        for (const QByteArray& value : response.headerValues(name)) {
            if (!value.trimmed().isEmpty())
                setCookieFromHeader(value, url);
        }
    }
}

ResourceResponse HttpTransaction::engineResponse(const UrlResponse& response) const
{
    ResourceResponse out(response.url);
    QString mimeType = response.mimeType();
    // A 304 brings no body of its own, so no type is guessed for it.
    if (mimeType.isEmpty() && response.statusCode != 304) {
        // No type given: take the one the address's extension names, if any.
        const QString guess = MimeTypeLookup::forPath(response.url.path());
        if (!guess.isEmpty())
            mimeType = guess;
    }
    out.setMimeType(mimeType);
    out.setTextEncodingName(response.charset());
    out.setExpectedContentLength(response.expectedContentLength);
    out.setHttpStatusCode(response.statusCode);
    out.setHttpStatusText(statusTextForCode(response.statusCode));
    // Joined once: a head of many fields of one name (Set-Cookie floods)
    // must not cost more than its length.
    ResourceResponse::HeaderList fields;
    for (const auto& field : response.joinedHeaders())
        fields.append({ QString::fromLatin1(field.first), QString::fromUtf8(field.second) });
    out.setHttpHeaderFields(std::move(fields));
    return out;
}

void HttpTransaction::didReceiveResponse(UrlConnection*, const UrlResponse& response)
{
    if (m_ended)
        return;
    if (m_observer || m_listener)
        storeResponseCookies(response);
    if (m_observer) {
        ResourceResponse out = engineResponse(response);
        // Qt inflates only what it asked for itself.
        if (!m_request.httpHeaderField(QStringLiteral("Accept-Encoding")).isEmpty()
            && response.header("Content-Encoding").trimmed().compare("gzip", Qt::CaseInsensitive) == 0) {
            m_unzip = CUnZip::create();
            // If no inflater could be made, the body is passed on compressed and the head keeps
            // the fields that say so.
            if (m_unzip) {
                // The observer will get inflated bytes, so the encoding and the compressed length
                // no longer describe them; the inflated length is not known in advance.
                out.setHttpHeaderField(QStringLiteral("Content-Encoding"), QString());
                out.setHttpHeaderField(QStringLiteral("Content-Length"), QString());
                out.setExpectedContentLength(-1);
            }
        }
        m_observer->didReceiveResponse(out);
    } else if (m_listener) {
        *m_response = CHttpResponse();
        m_response->statusCode = response.statusCode;
        m_response->expectedContentLength = response.expectedContentLength;
        m_response->statusText = statusTextForCode(response.statusCode);
        for (const auto& field : response.headers)
            m_response->addHeaderValue(QString::fromLatin1(field.first), QString::fromUtf8(field.second));
        m_listener->onResponse(id(), m_response.get());
    }
}

void HttpTransaction::didReceiveData(UrlConnection*, const QByteArray& data, int64_t lengthReceived)
{
    if (m_ended)
        return;
    // lengthReceived is the connection's count for this piece and may differ from data.size();
    // traffic and progress use the former, the body calls the latter.
    addTraffic(lengthReceived);
    const int32_t received = int32_t(lengthReceived);
    if (m_observer) {
        m_observer->didReceiveDataLength(received);
        if (m_unzip && m_observer && !m_ended) {
            m_unzip->append(data.constData(), int(data.size()));
            QByteArray inflated;
            char piece[16384];
            for (;;) {
                const int n = m_unzip->read(piece, 0, int(sizeof piece));
                // Zero marks a broken stream and a negative result is the normal way out, when the
                // input so far gives no more. On zero, bytes inflated earlier in this call are
                // dropped. With full reads, 40000 bytes come as 16384, 16384 and 7232, then a
                // negative result.
                if (n == 0) {
                    reportFailure(-1, QStringLiteral("Bad Content Encoding"));
                    return;
                }
                if (n < 0)
                    break;
                inflated.append(piece, n);
            }
            // A piece may yield no output yet, for example part of the gzip header; then only its
            // length is reported.
            if (!inflated.isEmpty() && m_observer && !m_ended)
                m_observer->didReceiveData(inflated.constData(), int32_t(inflated.size()), received);
            return;
        }
        if (m_observer && !m_ended)
            m_observer->didReceiveData(data.constData(), int32_t(data.size()), received);
    } else if (m_listener) {
        m_listener->onProgress(id(), received);
        m_listener->onDataBytes(id(), data);
        // A main thread that falls behind stops the reading here.
        if (m_connection && m_listener->isBackedUp())
            m_connection->holdReading(true);
    }
}

void HttpTransaction::didFinishLoading(UrlConnection*)
{
    reportFinished();
}

void HttpTransaction::didFail(UrlConnection*, int code, const QString& reason)
{
    reportFailure(code, reason);
}

void HttpTransaction::didSendBodyData(UrlConnection*, int64_t bytesWritten, int64_t, int64_t)
{
    // Sent bytes count only for page engine loads, and no longer once the observer is gone.
    if (m_handle && m_observer)
        addTraffic(bytesWritten);
}

void HttpTransaction::reportFinished()
{
    if (m_ended)
        return;
    // Set before the receiver is told, so that a cancel or failure it triggers in the call cannot
    // report a second end.
    m_ended = true;
    if (m_observer)
        m_observer->didFinishLoading();
    else if (m_listener)
        m_listener->onFinished(id());
    runEndHook();
}

void HttpTransaction::runEndHook()
{
    // Moved into a local first, so the hook and what it captured stay alive even if running it
    // leads to the deletion of this transaction.
    if (std::function<void()> hook = std::move(m_endHook))
        hook();
}

void HttpTransaction::reportFailure(int code, const QString& text)
{
    if (m_ended)
        return;
    // Latched before the cancel, so that a callback from the connection cannot report another end.
    m_ended = true;
    if (m_connection)
        m_connection->cancel();
    if (m_observer) {
        QString domain = m_request.httpHeaderField(QStringLiteral("Host"));
        if (domain.isEmpty())
            domain = m_request.url().host();
        m_observer->didFail(ResourceError(domain, code, m_request.urlText(), text));
    } else if (m_listener) {
        // The local array keeps the bytes alive for the call, and a null text still yields a valid
        // empty string.
        const QByteArray utf8 = text.toUtf8();
        m_listener->onError(id(), code, utf8.constData());
    }
    runEndHook();
}

} // namespace VqNet
