/*
 * Runs one proxy POST from request to reply, with variants for paired and second connections.
 * send() either starts a file upload, after which the form follows, or goes straight to
 * sendRequest(), which has the job rewrite a copy of the request and starts the transaction. Reply
 * bytes go to the parser, whose records come back through recordProgress() and recordComplete()
 * and on to the job. finished() and failed() close the stream first and then tell the set, which
 * takes the connection out. m_state decides whether late records and upload failures still count.
 */
#include "proxy/link/ProxyNetwork.h"
#include "net/transaction/BaseTransaction.h"
#include "net/transaction/TransactionFactory.h"
#include "proxy/job/VqproxyJob.h"
#include "proxy/link/ConnectionSet.h"
#include "proxy/link/FormBodyParts.h"
#include "proxy/link/ProxyUpload.h"
#include "proxy/stream/MediaInfo.h"
#include "proxy/stream/MediaStreamParser.h"

namespace Proxy {

ProxyNetwork::ProxyNetwork(ConnectionSet& set, const ResourceRequest& request, int loaderId)
    : m_set(set)
    , m_request(request)
    , m_url(request.urlText())
    , m_loaderId(loaderId)
    , m_parser(std::make_unique<MediaStreamParser>(this))
{
}

ProxyNetwork::~ProxyNetwork()
{
    close();
    m_state = Destroyed;
}

VqproxyJob& ProxyNetwork::job()
{
    return m_set.job();
}

const std::shared_ptr<const FormBodyParts>& ProxyNetwork::form()
{
    // The flag is separate from m_form because a body that is not a form leaves m_form null;
    // without it such a body would be parsed again on each call.
    if (!m_formParsed) {
        m_formParsed = true;
        if (!m_request.httpBody().isEmpty()) {
            if (std::optional<FormBodyParts> parts = FormBodyParts::parse(m_request.httpBody(), m_request.httpHeaderField(QStringLiteral("Content-Type"))))
                m_form = std::make_shared<const FormBodyParts>(std::move(*parts));
        }
    }
    return m_form;
}

bool ProxyNetwork::send(const ProxyConnectionParams& params)
{
    // A form with files sends them to the upload server first; the form
    // itself follows once they are all accepted.
    if (m_request.httpMethod() == QLatin1String("POST") && !params.contains(ConnectionParam::SecondUrl) && form() && m_form->hasFiles()) {
        auto upload = std::make_unique<ProxyUpload>(*this, m_form, params);
        ProxyUpload* running = upload.get();
        m_upload = std::move(upload);
        // The loader is marked before prepare() runs. prepare() returns false only when all the
        // files are empty; the mark is then taken back and the form goes out at once. An upload
        // refused for other reasons still counts as sent here, and its failure arrives later by
        // timer.
        if (VqproxyDataLoader* loader = m_set.job().loader(m_loaderId))
            loader->uploading = true;
        if (running->prepare()) {
            m_state = Sent;
            return true;
        }
        if (VqproxyDataLoader* loader = m_set.job().loader(m_loaderId))
            loader->uploading = false;
        m_upload.reset();
    }
    return sendRequest(params);
}

void ProxyNetwork::failUpload(const ResourceError& error)
{
    // close() cancels a running upload, whose failure timer can still fire afterwards. The state
    // check keeps that from being reported as a failure of the load.
    if (m_state == Failed || m_state == Closed || m_state == Destroyed)
        return;
    failed(error);
}

bool ProxyNetwork::sendRequest(const ProxyConnectionParams& params)
{
    // The builder changes a copy, so m_request stays as the engine gave it and a resend starts
    // from the same request.
    ResourceRequest copy = m_request;
    ProxyConnectionParams withMain = params;
    if (VqproxyDataLoader* loader = m_set.job().loader(m_loaderId)) {
        if (loader->isMainResource)
            withMain.insert(ConnectionParam::MainResource, QStringLiteral("1"));
        withMain.insert(ConnectionParam::TargetType, QString::number(loader->targetType));
    }
    if (!m_set.job().buildRequest(withMain, copy, form().get()))
        return false;
    releaseTransaction();
    if (!m_parser)
        m_parser = std::make_unique<MediaStreamParser>(this);
    // retryAllowed() judges by these figures, so each attempt starts them from zero.
    m_status = 0;
    m_contentLength = 0;
    m_received = 0;
    m_transaction = createTransaction(copy, this);
    if (!m_transaction || m_transaction->start() != 0) {
        releaseTransaction();
        return false;
    }
    m_state = Sent;
    return true;
}

void ProxyNetwork::releaseTransaction()
{
    if (BaseTransaction* t = m_transaction) {
        // The member is cleared before cancel(), so a call that comes back in here during it finds
        // no transaction and cannot release it twice.
        m_transaction = nullptr;
        t->cancel();
        t->release();
    }
}

// The state has to change before the parser is destroyed: its destruction can still hand over an
// open record, and the record callbacks turn it away only once they see Closed.
void ProxyNetwork::close()
{
    releaseTransaction();
    // Records of a closed connection are no longer wanted.
    m_state = Closed;
    m_parser.reset();
    if (m_upload)
        m_upload->cancel();
}

void ProxyNetwork::endStream()
{
    releaseTransaction();
    m_parser.reset();
}

void ProxyNetwork::dropStream()
{
    // Destroying the parser would deliver the open record cut short. The flag makes the record
    // callbacks ignore it, as the resent request brings the reply again from the start.
    m_dropping = true;
    m_parser.reset();
    m_dropping = false;
}

void ProxyNetwork::willSendRequest(ResourceRequest&, const ResourceResponse&)
{
    // The proxy answers redirects inside its records; a redirect of the POST
    // itself is not followed (the network stack ends it).
}

void ProxyNetwork::responded(const ResourceResponse& response)
{
    m_state = Responded;
    m_status = response.httpStatusCode();
    bool ok = false;
    // Without a readable Content-Length the length stays 0, which makes retryAllowed() refuse once
    // a status has been noted.
    const int64_t length = response.httpHeaderField(QStringLiteral("Content-Length")).toLongLong(&ok);
    if (ok)
        m_contentLength = length;
}

void ProxyNetwork::didReceiveData(const char* bytes, int32_t length, int32_t)
{
    m_received += length;
    if (m_parser)
        m_parser->append(bytes, length);
}

void ProxyNetwork::didReceiveDataLength(int32_t length)
{
    if (length > 0)
        m_set.job().addUnreportedBytes(length);
}

void ProxyNetwork::recordProgress(const std::shared_ptr<MediaInfo>& record)
{
    if (m_state == Closed || m_dropping)
        return;
    // The record whose key is the requested URL is the page itself. m_foundMain outlives the
    // record, and a pair uses it at the end to tell whether either side brought the page.
    if (!record->mainResource && record->key() == m_url) {
        m_foundMain = true;
        record->mainResource = true;
    }
    m_set.job().routeRecord(*this, record);
}

void ProxyNetwork::recordComplete(const std::shared_ptr<MediaInfo>& record)
{
    if (m_state == Closed || m_dropping)
        return;
    if (!record->mainResource && record->key() == m_url) {
        m_foundMain = true;
        record->mainResource = true;
    }
    m_set.job().didReceiveMedia(*this, record);
}

void ProxyNetwork::finished()
{
    // A record still open is delivered now, cut short.
    endStream();
    m_state = Finished;
    m_set.connectionFinished(this);
}

void ProxyNetwork::failed(const ResourceError& error)
{
    endStream();
    m_state = Failed;
    if (m_upload)
        m_upload->cancel();
    m_set.connectionFailed(this, error);
}

bool ProxyNetwork::retryAllowed() const
{
    if (m_status == 404)
        return false;
    // No status yet means no answer was noted, so a retry is allowed. After that the excess over
    // the announced length decides: with 1000 announced, 1500 received gives 0.5 and passes, 1501
    // does not. A short reply gives a negative value and passes.
    if (m_status < 1)
        return true;
    return m_contentLength > 0 && float(m_received - m_contentLength) / float(m_contentLength) <= 0.5f;
}

ProxyTwoLink::ProxyTwoLink(ConnectionSet& set, const ResourceRequest& request, int loaderId, const QString& jobId)
    : ProxyNetwork(set, request, loaderId)
    , m_jobId(jobId)
{
}

ProxyTwoLink::~ProxyTwoLink()
{
    // The partner may live on after this one is freed, so its pointer back is cleared.
    if (m_partner)
        m_partner->m_partner = nullptr;
}

void ProxyTwoLink::finished()
{
    endStream();
    m_state = Finished;
    // The outcome is written into the partner, where it stays readable after this connection is
    // gone. The first of the two to end sees no end state for its partner and leaves quietly; the
    // second reports for both, and succeeds if either found the page.
    if (m_partner) {
        m_partner->m_partnerState = Finished;
        m_partner->m_partnerFoundMain = foundMain();
    }
    if (m_partnerState != Finished && m_partnerState != Failed) {
        m_set.remove(this);
        return;
    }
    m_set.setTwoLinkActive(false);
    if (foundMain() || m_partnerFoundMain) {
        m_set.connectionFinished(this);
    } else {
        m_set.connectionFailed(this, ResourceError(request().httpHeaderField(QStringLiteral("Host")), 1, url(),
            QStringLiteral("two link not found main resource.")));
    }
}

void ProxyTwoLink::failed(const ResourceError& error)
{
    const bool wasClosed = m_state == Closed;
    if (m_partner)
        m_partner->m_partnerFoundMain = foundMain();
    // m_partnerFoundMain is written only when the partner ends, so a resend happens only once the
    // page has arrived that way. It therefore asks for link 2. m_attempts starts at 1, becomes 2
    // at the first failure and 3 at the next, which allows one resend.
    if (!wasClosed && m_partnerFoundMain) {
        ++m_attempts;
        if (m_attempts <= 2 && retryAllowed()) {
            dropStream();
            if (resend({{ConnectionParam::JobId, m_jobId}, {ConnectionParam::Link, QStringLiteral("2")}}))
                return;
        }
    }
    endStream();
    if (m_partner)
        m_partner->m_partnerState = Failed;
    m_state = Failed;
    if (m_partnerState != Finished && m_partnerState != Failed) {
        m_set.remove(this);
        return;
    }
    m_set.setTwoLinkActive(false);
    m_set.connectionFailed(this, error);
}

ProxySecondConnect::ProxySecondConnect(ConnectionSet& set, const ResourceRequest& request, int loaderId, const QString& targetUrl)
    : ProxyNetwork(set, request, loaderId)
    , m_targetUrl(targetUrl)
{
}

void ProxySecondConnect::finished()
{
    endStream();
    m_state = Finished;
    m_set.secondConnectionEnded(this);
}

void ProxySecondConnect::failed(const ResourceError&)
{
    // One resend, counted as for a pair. If that is used up or cannot start, the end is reported
    // just like a success: the error goes no further, and the set frees the URL to be opened
    // again.
    if (m_state != Closed) {
        ++m_attempts;
        if (m_attempts <= 2 && retryAllowed()) {
            dropStream();
            if (resend({{ConnectionParam::SecondUrl, m_targetUrl}}))
                return;
        }
    }
    endStream();
    m_state = Failed;
    m_set.secondConnectionEnded(this);
}

} // namespace Proxy
