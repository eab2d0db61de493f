/*
 * Turns the callbacks of a ResourceHandle into the signals and reads of a QNetworkReply. After
 * start(), a response sets the headers and opens the rewrites, data passes through them into
 * deliver(), which lets readers take it through readData(), and the end or a failure leads to
 * finishReply(). A redirect of an http or https load ends the reply early instead. m_done marks
 * the end: callbacks that come later return at once. Signals and client calls may delete the reply
 * or abort it, so code that goes on after them checks a QPointer, m_done or both.
 */
#include "engine/network/NetworkReplyVq.h"
#include "engine/network/ContentPolicyRewrite.h"
#include "engine/network/NetworkAccessManagerVq.h"
#include "engine/network/PageResourceStore.h"
#include "engine/network/ReplyFailure.h"
#include "engine/page/FrameRecord.h"
#include "engine/page/IPageHooks.h"
#include "engine/page/IWebPageClient.h"
#include "engine/page/WebPageVq.h"
#include <QRegularExpression>
#include "net/cache/DiskCacheFeed.h"
#include <QWebFrame>
#include <QPointer>
#include <QTimer>

NetworkReplyVq::NetworkReplyVq(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
    const ResourceRequest& resourceRequest, const RequestRoleInfo& role, QObject* parent)
    : QNetworkReply(parent)
    , m_handle(new ResourceHandle(resourceRequest, static_cast<ResourceHandleClient*>(this)))
    , m_role(role)
    , m_cacheRequest(resourceRequest)
{
    // Only the main frame's document goes to the page cache.
    auto* frame = qobject_cast<QWebFrame*>(request.originatingObject());
    // Without an originating frame the load is not treated as a document, whatever its role says.
    m_document = frame && role.role == RequestRole::Document;
    m_mainFrameDocument = m_document && !frame->parentFrame();
    m_frame = frame;
    // Main-frame documents get 0, sub-frame documents 1, style sheets 3, Xhr loads 4 and
    // everything else 2.
    const int targetType = m_document ? (m_mainFrameDocument ? 0 : 1)
        : role.role == RequestRole::StyleSheet ? 3 : role.role == RequestRole::Xhr ? 4 : 2;
    m_handle->setLoadKind(m_document, targetType);
    if (auto* manager = qobject_cast<NetworkAccessManagerVq*>(parent))
        m_page = manager->page();
    setOperation(operation);
    setRequest(request);
    setUrl(request.url());
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

NetworkReplyVq::~NetworkReplyVq()
{
    // Destroying the handle releases its transaction: no event after this.
    m_handle->clearClient();
}

IWebPageClient* NetworkReplyVq::pageClient() const
{
    return m_page ? m_page->client() : nullptr;
}

bool NetworkReplyVq::start(FrameNetworkingContextVq* context)
{
    if (m_handle->start(context))
        return true;
    // The failure is reported on the next turn, so the caller gets its reply back and can connect
    // before the error signals. With this as the timer's context, the call is dropped if the reply
    // is deleted first.
    QTimer::singleShot(0, this, [this] { didFail(m_handle.get(), ResourceError()); });
    return false;
}

void NetworkReplyVq::abort()
{
    if (m_done)
        return;
    // Set before the handle is stopped, so that a callback arriving from here on returns at once.
    // The close below makes isOpen() false, which tells keepUnreadIncoming() to leave the current
    // piece alone.
    m_done = true;
    stopHandle();
    setError(OperationCanceledError, QStringLiteral("Operation canceled"));
    setFinished(true);
    QIODevice::close();
}

void NetworkReplyVq::stopHandle()
{
    // The client goes first, so cancel() has no reply left to call back into.
    m_handle->clearClient();
    m_handle->cancel();
}

qint64 NetworkReplyVq::bytesAvailable() const
{
    // Counts both places where unread bytes may lie: with 10 bytes kept and 4 of them read, and a
    // piece of 100 with 30 read, this gives 6 + 70 = 76, plus what the base class holds.
    return (m_buffer.size() - m_readOffset) + (m_incomingLength - m_incomingOffset) + QNetworkReply::bytesAvailable();
}

qint64 NetworkReplyVq::readData(char* data, qint64 maxSize)
{
    qint64 n = 0;
    // Kept bytes are older than a piece being handed over.
    const qint64 kept = m_buffer.size() - m_readOffset;
    if (kept > 0 && maxSize > 0) {
        // With 6 bytes kept, a fresh piece of 100 and room for 10, the reader gets the 6 first and
        // then 4 of the piece, so the order of the stream holds.
        const qint64 take = std::min(maxSize, kept);
        memcpy(data, m_buffer.constData() + m_readOffset, size_t(take));
        m_readOffset += take;
        n = take;
        if (m_readOffset == m_buffer.size()) {
            m_buffer.clear();
            m_readOffset = 0;
        }
    }
    if (m_incoming && n < maxSize) {
        const qint64 take = std::min(maxSize - n, m_incomingLength - m_incomingOffset);
        memcpy(data + n, m_incoming + m_incomingOffset, size_t(take));
        m_incomingOffset += take;
        n += take;
    }
    // 0 tells the reader that more may come, -1 that the reply is over.
    if (n == 0)
        return m_done ? -1 : 0;
    return n;
}

void NetworkReplyVq::keepUnreadIncoming()
{
    if (!m_incoming)
        return;
    // After abort() nothing is read any more, and the sender may already
    // have freed the piece.
    if (isOpen() && m_incomingOffset < m_incomingLength) {
        // Drop what was read before appending, once it is most of the buffer,
        // so a reader that takes little at a time costs no repeated shifting.
        if (m_readOffset > 0 && m_readOffset >= m_buffer.size() / 2) {
            // With 100 bytes kept and 60 read, the other 40 move to the front; with only 10 read
            // nothing moves and the offset stays at 10.
            m_buffer.remove(0, int(m_readOffset));
            m_readOffset = 0;
        }
        m_buffer.append(m_incoming + m_incomingOffset, int(m_incomingLength - m_incomingOffset));
    }
    // The piece belongs to the caller of deliver() and is good only during that call, so the
    // pointer must not outlive it.
    m_incoming = nullptr;
    m_incomingLength = 0;
    m_incomingOffset = 0;
}

void NetworkReplyVq::willSendRequest(ResourceHandle*, ResourceRequest& newRequest, const ResourceResponse& redirectResponse)
{
    if (m_done)
        return;
    // The engine follows redirects of http and https loads only; any other
    // load (the shell's redirect answer to an "ext:" address) goes on with
    // the content its transaction delivers next.
    const QString scheme = url().scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    // The engine follows redirects itself, so the document address stays
    // right: end this reply as a 3xx pointing at the new address.
    const int status = redirectResponse.httpStatusCode() >= 300 && redirectResponse.httpStatusCode() < 400
        ? redirectResponse.httpStatusCode() : 302;
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, redirectResponse.httpStatusText().toLatin1());
    setAttribute(QNetworkRequest::RedirectionTargetAttribute, newRequest.url());
    if (m_document && m_frame)
        RequestRoles::instance().markRedirectHop(m_frame.data(), newRequest.url());
    setRawHeader("Location", newRequest.url().toEncoded());
    // The engine makes a new request for the target, so this handle must not go on to it as well.
    stopHandle();
    QPointer<NetworkReplyVq> alive(this);
    emit metaDataChanged();
    if (alive)
        finishReply();
}

// The order matters. The rewrites begin before the headers are settled, because they can change
// the type and the charset and decide whether the length still holds. The content policy comes
// after that, and metaDataChanged last, so that its receivers see the final headers.
void NetworkReplyVq::didReceiveResponse(ResourceHandle*, const ResourceResponse& response)
{
    if (m_done)
        return;
    m_hadResponse = true;
    m_cacheResponse = response;
    m_keepCacheCopy = diskCacheWantsLoad(m_cacheRequest);
    for (const auto& field : response.httpHeaderFields())
        setRawHeader(field.first.toLatin1(), field.second.toLatin1());
    if (response.httpStatusCode() > 0) {
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, response.httpStatusCode());
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, response.httpStatusText().toLatin1());
    }
    QString charset = response.textEncodingName();
    IWebPageClient* client = pageClient();
    // The user's encoding choice beats the header's and the page's own.
    if (m_mainFrameDocument && client && !client->encodingOverride().isEmpty())
        charset = client->encodingOverride();
    m_mimeType = response.mimeType().toLower();
    const QString sentType = m_mimeType;
    charset = beginRewrites(response, charset);
    if (!m_mimeType.isEmpty()) {
        // The type keeps the spelling the server sent unless a rewrite changed it: "Text/HTML"
        // stays as it is, while a replaced type goes out in lower case.
        QString contentType = m_mimeType == sentType ? response.mimeType() : m_mimeType;
        if (!charset.isEmpty())
            contentType += QStringLiteral("; charset=") + charset;
        setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    }
    m_expected = response.expectedContentLength();
    for (const auto& rewrite : m_rewrites) {
        // The length sent no longer fits a body that a rewrite changes, so it counts as unknown.
        if (rewrite->changesBody())
            m_expected = -1;
    }
    // A null value removes the header copied from the response above, so the engine does not wait
    // for a wrong length.
    if (m_expected < 0)
        setRawHeader("Content-Length", QByteArray());
    if (m_expected > 0)
        setHeader(QNetworkRequest::ContentLengthHeader, m_expected);
    if (!response.suggestedFilename().isEmpty() && response.httpHeaderField(QStringLiteral("Content-Disposition")).isEmpty())
        setRawHeader("Content-Disposition", "attachment; filename=\"" + response.suggestedFilename().toUtf8() + '"');
    // Runs after the Content-Disposition above is made up, because the policy may drop that header
    // again.
    if (m_document)
        applyContentPolicy(response);
    // An unknown length of -1 is asked about as 0 bytes; keepCopy() asks again with the real size
    // as pieces arrive.
    if (m_page && !m_mainFrameDocument && m_page->resources().accepts(std::max<qint64>(m_expected, 0)))
        m_keepResourceCopy = true;
    m_keepDocumentCopy = m_page && m_mainFrameDocument && m_page->resources().keepsMainDocument()
        && m_page->resources().accepts(std::max<qint64>(m_expected, 0));
    if (m_mainFrameDocument && client) {
        QPointer<NetworkReplyVq> alive(this);
        client->mainDocumentResponseReceived();
        if (!alive)
            return;
    }
    emit metaDataChanged();
}

void NetworkReplyVq::keepCopy(QByteArray& copy, bool& keep, const char* bytes, int length)
{
    // A copy the page's store would refuse is given up whole.
    if (m_page && m_page->resources().accepts(copy.size() + length)) {
        copy.append(bytes, length);
    } else {
        // Cleared for good, so later pieces are not tried and a copy with a gap never reaches the
        // store.
        keep = false;
        copy.clear();
    }
}

void NetworkReplyVq::didReceiveData(ResourceHandle*, const char* bytes, int length, int)
{
    if (m_done || length <= 0)
        return;
    // The cache and resource copies take the bytes as they arrived, before the rewrites; the main
    // document's copy is taken in deliver() and holds the rewritten ones.
    if (m_keepCacheCopy)
        m_cacheCopy.append(bytes, length);
    if (m_keepResourceCopy)
        keepCopy(m_resourceCopy, m_keepResourceCopy, bytes, length);
    // A load on the proxy road counts the proxy's bytes (its length
    // notifications), not what they decoded to.
    IWebPageClient* client = m_handle->proxyLoaderId() < 0 ? pageClient() : nullptr;
    if (client) {
        QPointer<NetworkReplyVq> alive(this);
        client->replyBytesReceived(length);
        if (!alive || m_done)
            return;
    }
    if (m_page && !m_page->hooks().empty()) {
        // Taken before this piece is handed over, so it tells the hooks whether readers still have
        // earlier bytes to fetch.
        const bool held = bytesAvailable() > 0;
        QPointer<NetworkReplyVq> alive(this);
        QPointer<WebPageVq> page(m_page);
        // Goes by index and checks the size again on each round, since a hook may change the list.
        // The page is watched apart from the reply, as either may go away during the call.
        for (size_t i = 0; page && i < page->hooks().size(); ++i) {
            page->hooks()[i]->receivedData(length, held);
            if (!alive || m_done)
                return;
        }
    }
    if (m_rewrites.empty()) {
        deliver(bytes, length);
        return;
    }
    // A copy of its own, because each rewrite changes the piece in place and the next one gets the
    // result. An empty piece means that a rewrite has kept everything for now.
    QByteArray piece(bytes, length);
    for (const auto& rewrite : m_rewrites) {
        if (piece.isEmpty())
            break;
        rewrite->data(piece);
    }
    if (!piece.isEmpty())
        deliver(piece.constData(), piece.size());
}

// Hands one piece to the readers and returns false once the reply is deleted or done, after which
// the caller must not touch it. Delivery can nest: if a reader has taken 4 of 10 bytes and 5 more
// are delivered inside readyRead, the 6 left go to the buffer before the 5 are offered. The outer
// call then finds no piece set and has nothing more to keep.
bool NetworkReplyVq::deliver(const char* bytes, int length)
{
    m_received += length;
    if (m_keepDocumentCopy)
        keepCopy(m_documentCopy, m_keepDocumentCopy, bytes, length);
    // Readers take the piece straight from the caller's bytes while readyRead
    // runs; only what they leave is copied and kept for later reads.
    keepUnreadIncoming(); // a piece still being handed over (nested delivery)
    m_incoming = bytes;
    m_incomingLength = length;
    m_incomingOffset = 0;
    // A receiver may delete the reply inside any signal.
    QPointer<NetworkReplyVq> alive(this);
    emit readyRead();
    if (!alive)
        return false;
    keepUnreadIncoming();
    // The total never falls below what has arrived: 140 bytes received of 100 expected are
    // reported as 140 of 140. An unknown length is reported as -1.
    if (!m_done)
        emit downloadProgress(m_received, m_expected > 0 ? std::max(m_expected, m_received) : -1);
    return alive && !m_done;
}

// Offers the response to the chain of rewriters and returns the charset they settle on. Those that
// return a rewrite join m_rewrites in chain order, which is also the order in which data passes
// through them. The context and the response it points to are good only during this call.
QString NetworkReplyVq::beginRewrites(const ResourceResponse& response, const QString& charset)
{
    ResponseContext context;
    context.request = m_role;
    context.url = url();
    context.response = &response;
    context.mimeType = m_mimeType;
    context.charset = charset;
    QPointer<NetworkReplyVq> self(this);
    context.deliverLater = [self](const QByteArray& bytes) {
        // The callback may run after the reply is gone or done, hence both checks. Its bytes go
        // straight to deliver() and pass no other rewrite.
        if (self && !self->m_done && !bytes.isEmpty())
            self->deliver(bytes.constData(), bytes.size());
    };
    if (m_document && m_frame) {
        // The document loader's values, for the document this response becomes.
        FrameRecord& record = FrameRecords::instance().pending(m_frame.data());
        // Clears what an earlier load of the frame may have left in the pending record.
        record = FrameRecord {};
        record.mainFrame = m_mainFrameDocument;
        record.hadResponse = true;
        record.address = url();
        record.originalMimeType = m_mimeType;
        record.httpStatus = response.httpStatusCode();
        for (const auto& field : response.httpHeaderFields()) {
            const QByteArray name = field.first.toLatin1().toLower();
            // The first of several fields with the same name is kept, and names are compared in
            // lower case.
            if (!record.headers.contains(name))
                record.headers.insert(name, field.second.toLatin1());
        }
        record.contentLength = record.header("content-length");
        if (response.isLocalPage())
            record.flags |= FrameRecord::LocalPage;
        context.record = &record;
    }
    for (IResponseRewriter* rewriter : ResponseRewriters::chain()) {
        if (auto rewrite = rewriter->begin(context))
            m_rewrites.push_back(std::move(rewrite));
    }
    m_mimeType = context.mimeType.toLower();
    // The type after the rewrites; originalMimeType keeps the one from before them.
    if (context.record)
        context.record->mimeType = m_mimeType;
    return context.charset;
}

void NetworkReplyVq::didReceiveDataLength(ResourceHandle*, int length)
{
    // Progress moves with downloadProgress when the data itself arrives; a
    // direct load counts its bytes there too.
    if (m_done || length <= 0 || m_handle->proxyLoaderId() < 0)
        return;
    if (IWebPageClient* client = pageClient())
        client->replyBytesReceived(length);
}

void NetworkReplyVq::didFinishLoading(ResourceHandle*, double)
{
    if (m_done)
        return;
    if (!m_rewrites.empty()) {
        // What a rewrite kept passes the rewrites after it.
        QByteArray carry;
        // Say the first of two rewrites has held back "ab": its finish() puts that into carry, and
        // the second gets it through data(). If the second lets "a" through and keeps "b", its own
        // finish() gives "b", and carry ends as "ab", in order.
        for (const auto& rewrite : m_rewrites) {
            if (!carry.isEmpty())
                rewrite->data(carry);
            QByteArray rest;
            rewrite->finish(rest);
            carry += rest;
        }
        m_rewrites.clear();
        if (!carry.isEmpty() && !deliver(carry.constData(), carry.size()))
            return;
    }
    // The copies are stored only here, so a load that fails or is aborted leaves no partial entry
    // behind.
    if (m_keepCacheCopy) {
        const FrameRecord* record = m_frame ? FrameRecords::instance().recordFor(m_frame.data(), url()) : nullptr;
        const bool mobile = m_mainFrameDocument && record && record->has(FrameRecord::MobilePage);
        storeFinishedLoad(m_cacheRequest, m_cacheResponse, m_cacheCopy, m_mainFrameDocument, mobile);
    }
    m_cacheCopy.clear();
    // Grown piece by piece, a copy holds up to twice its bytes; kept, it
    // gives the rest back (shrunk in place).
    m_resourceCopy.squeeze();
    m_documentCopy.squeeze();
    if (m_keepResourceCopy && m_page)
        m_page->resources().add(url(), m_mimeType, m_resourceCopy);
    m_resourceCopy.clear();
    // Stored with the type as the engine was told it, including the charset and the content
    // policy's changes.
    if (m_keepDocumentCopy && m_page)
        m_page->resources().keepMainDocument(url(), header(QNetworkRequest::ContentTypeHeader).toString(), m_documentCopy);
    m_documentCopy.clear();
    if (m_mainFrameDocument) {
        if (IWebPageClient* client = pageClient()) {
            QPointer<NetworkReplyVq> alive(this);
            // The client hears of the loaded document before finished is emitted, and may end the
            // reply itself during the call.
            client->mainDocumentLoaded();
            if (!alive || m_done)
                return;
        }
    }
    finishReply();
}

void NetworkReplyVq::didFail(ResourceHandle*, const ResourceError& error)
{
    if (m_done)
        return;
    // The client is told only of documents that failed before any response; a load that breaks off
    // later is reported through the error signal alone.
    if (m_mainFrameDocument && !m_hadResponse && !error.isNull()) {
        if (IWebPageClient* client = pageClient())
            client->mainDocumentFailed(m_frame.data(), url(), error);
    }
    const ReplyFailure failure = replyFailureFor(m_hadResponse, error);
    // A status the server sent is never replaced by the failure's own.
    if (failure.pageStatus && !attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, failure.pageStatus);
    setError(failure.error, failure.errorText);
    QPointer<NetworkReplyVq> alive(this);
    emit errorOccurred(failure.error);
    if (alive && !m_done)
        finishReply();
}

void NetworkReplyVq::finishReply()
{
    // Set before the signal, so that a callback or an abort() from a receiver does nothing and
    // readData() reports the end once the bytes are used up. No member is touched after finished,
    // whose receiver may delete the reply.
    m_done = true;
    m_handle->clearClient();
    setFinished(true);
    emit finished();
}

void NetworkReplyVq::applyContentPolicy(const ResourceResponse& response)
{
    ContentPolicyInput input;
    input.mimeType = m_mimeType;
    input.disposition = response.httpHeaderField(QStringLiteral("Content-Disposition")).toLatin1();
    input.suggestedFilename = response.suggestedFilename();
    if (input.suggestedFilename.isEmpty()) {
        static const QRegularExpression filename(QStringLiteral("filename\\*?=\\s*\"?([^\";]*)"), QRegularExpression::CaseInsensitiveOption);
        // From attachment; filename="a.zip" this takes a.zip; the quotes are optional and a
        // semicolon ends the name. Without a match the name stays empty.
        input.suggestedFilename = filename.match(QString::fromLatin1(input.disposition)).captured(1);
    }
    const ContentPolicyRewrite rewrite = contentPolicyRewriteFor(input);
    // Replaces the type set in didReceiveResponse(), charset included.
    if (rewrite.forceDownloadType)
        setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
    if (rewrite.dropDisposition)
        setRawHeader("Content-Disposition", QByteArray());
}
