/*
 * Replays a proxy record to the client of one load, in turns of a zero-delay timer. takeRecord and
 * process arm the timer; step then picks the path by record type: a download, a direct load, the
 * memory store, the disk cache, or the ordinary header and body. m_state carries the load from New
 * to Done, and a null m_handle means there is nobody left to call back. Client calls can end the
 * load from inside, which is why the state is often set before them or checked again after them.
 */
#include "proxy/job/ProxyResponser.h"
#include "net/transaction/ResourceHandle.h"
#include "net/transaction/ResourceHandleClient.h"
#include "platform/core/Clock.h"
#include "proxy/job/ProxyState.h"
#include "proxy/job/VqproxyJob.h"
#include "proxy/media/MemoryStore.h"
#include "proxy/stream/MediaInfo.h"

#include <QUrl>
#include <algorithm>

namespace Proxy {

ProxyResponser::ProxyResponser(VqproxyJob& job, VqproxyDataLoader& loader)
    : m_job(job)
    , m_loader(loader)
    , m_handle(loader.handle)
    , m_timer(this, &ProxyResponser::step)
    , m_url(loader.url)
    , m_error(loader.request.httpHeaderField(QStringLiteral("Host")), -1, loader.url,
          QStringLiteral("connect to web-server fail or timeout."))
{
}

// A load that is not yet Done is reported to the client as failed, so stop() has to come first
// when the client must hear nothing.
ProxyResponser::~ProxyResponser()
{
    m_timer.stop();
    release();
    if (m_state != Done)
        reportError();
}

// Undoes the count taken by takeRecord or fromMemory; a second call finds no record and does
// nothing.
void ProxyResponser::release()
{
    if (m_record) {
        --m_record->users;
        m_record.reset();
    }
}

// A timer already running is left alone, so several progress calls lead to one step.
void ProxyResponser::schedule()
{
    if (m_handle && !m_timer.isActive())
        m_timer.startOneShot(0);
}

// Holds one record at a time: null, or a record while another is held, is refused with false.
bool ProxyResponser::takeRecord(const std::shared_ptr<MediaInfo>& record, bool whole)
{
    if (m_record || !record)
        return false;
    m_record = record;
    ++m_record->users;
    m_whole = whole;
    m_lastProgress = platform::Clock::monotonic();
    if (m_state == New)
        m_state = Taken;
    schedule();
    return true;
}

void ProxyResponser::process()
{
    if (m_state == Done || !m_record)
        return;
    m_lastProgress = platform::Clock::monotonic();
    schedule();
}

// The error goes out in the next turn, not inside the caller's call. step looks at Failing before
// it looks for a record, so this works with none held.
void ProxyResponser::fail()
{
    if (m_state == Done)
        return;
    m_state = Failing;
    if (!m_timer.isActive())
        m_timer.startOneShot(0);
}

void ProxyResponser::stop()
{
    m_state = Done;
    m_timer.stop();
    m_handle = nullptr;
    release();
}

void ProxyResponser::reportError()
{
    if (m_state == Done)
        return;
    // Done comes before didFail, so a re-entrant call cannot report twice.
    m_state = Done;
    if (m_handle && m_handle->client()) {
        const ResourceError error(QUrl(m_url).host(), m_error.errorCode(), m_url, m_error.localizedDescription());
        m_handle->client()->didFail(m_handle, error);
    }
}

void ProxyResponser::step(Timer<ProxyResponser>*)
{
    if (m_state == Failing) {
        reportError();
        return;
    }
    if (!m_record)
        return;
    switch (m_record->type()) {
    case 8: download(); break;
    case 9: directLoad(); break;
    case 13: fromMemory(); break;
    case 14: fromDisk(); break;
    default:
        if (m_whole)
            deliverWhole();
        else
            deliverInPieces();
    }
}

std::pair<bool, bool> ProxyResponser::deliverHeaders()
{
    // Relies on the order of State: past Taken the headers are out or the load is over, and they
    // must not go out twice.
    if (m_state > Taken && m_state != Failing)
        return {true, false};
    const MediaItem* header = m_record ? m_record->item(1) : nullptr;
    if (!header || !header->isComplete() || !m_handle)
        return {false, false};
    const int code = m_job.parseReplyHeaders(m_handle, QByteArray(header->data(), header->have), m_loader.isMainResource);
    if (m_state == Done)
        return {true, false};
    m_state = HeadersDelivered;
    // 999 counts as a redirect here, but the callers turn it into a failure, while 302 and 303
    // close this load without a finish or an error.
    if (code == 999)
        m_redirectResult = 999;
    return {true, code == 302 || code == 303 || code == 999};
}

void ProxyResponser::deliverInPieces()
{
    // Done with the timer still armed is the turn after the last piece: only the finish is left.
    if (m_state == Done) {
        if (m_handle)
            m_job.deliverFinish(m_handle);
        return;
    }
    if (m_state == HeadersDelivered) {
        if (!deliverNextPiece())
            stop();
        return;
    }
    auto [ready, redirected] = deliverHeaders();
    if (!ready) {
        // A record that ended without its header fails; else the next
        // progress brings it.
        if (m_record->isComplete())
            reportError();
        return;
    }
    if (redirected) {
        if (m_redirectResult == 999) {
            fail();
        } else {
            // The timer is stopped as well, or a later turn would take the Done branch above and
            // deliver a finish.
            m_state = Done;
            m_timer.stop();
            m_loader.finished = true;
        }
        return;
    }
    if (m_state == HeadersDelivered && !deliverNextPiece())
        stop();
}

// Sends at most one piece a turn: a body of 10000 bytes goes out as 4096, 4096 and 1808, and a
// further turn finishes. False tells the caller to stop; true means that more follows or that the
// callback has ended the load.
bool ProxyResponser::deliverNextPiece()
{
    if (!m_handle)
        return false;
    const MediaItem* body = m_record->item(2);
    if (!body) {
        if (!m_record->isComplete())
            return true;
        reportError();
        return false;
    }
    const int available = body->have - m_delivered;
    if (available > 0) {
        const int n = std::min(available, kPieceBytes);
        const int at = m_delivered;
        // Moved on before the callback, so re-entry cannot send the same bytes twice.
        m_delivered += n;
        m_job.deliverData(m_handle, body->data() + at, n);
        if (m_state == Done || !m_handle)
            return true;
    }
    // A body of length 0 gets here with no data sent.
    if (m_delivered >= body->length) {
        m_state = Done;
        m_timer.startOneShot(0); // the next turn finishes the load
        return true;
    }
    if (body->have > m_delivered) {
        m_timer.startOneShot(0);
    } else if (m_record->isComplete()) {
        // The record ended before its body: it will never complete.
        reportError();
        return false;
    }
    // Otherwise the next progress of the record starts the timer again.
    return true;
}

// Waits for the complete body, then sends data and finish in one turn; while the record is
// incomplete, the next progress tries again.
void ProxyResponser::deliverWhole()
{
    auto [ready, redirected] = deliverHeaders();
    if (ready && redirected) {
        if (m_redirectResult == 999) {
            fail();
        } else {
            m_state = Done;
            m_loader.finished = true;
        }
        return;
    }
    const MediaItem* body = m_record->item(2);
    if (ready && m_state != Done && m_handle && body && body->isComplete()) {
        ResourceHandle* handle = m_handle;
        m_job.deliverData(handle, body->data(), body->have);
        if (m_state == Done)
            return;
        m_state = Done;
        m_job.deliverFinish(handle);
        return;
    }
    if (m_record->isComplete())
        reportError();
}

void ProxyResponser::download()
{
    if (!m_record->isComplete()) {
        return; // the record's next progress comes back here
    }
    m_state = DownloadHandled;
    ResourceHandle* handle = m_handle;
    if (!handle)
        return;
    const QString target = m_record->itemText(2);
    const QString fileName = m_record->itemText(3);
    const QString mime = m_record->itemText(4);
    const QString referrer = m_record->itemText(1);
    const bool main = m_loader.isMainResource;
    // Ends the load of a subresource after its response; a main resource does not get this error.
    const ResourceError notHere(QUrl(m_url).host(), 404, m_url, QStringLiteral("download"));
    ResourceResponse response {QUrl(target)};
    response.setMimeType(mime);
    response.setExpectedContentLength(0);
    response.setTextEncodingName(QStringLiteral("gb2312"));
    if (m_record->item(5)) {
        // Copied before release(), which may free the record.
        const QByteArray header = m_record->item(5)->data() ? QByteArray(m_record->item(5)->data(), m_record->item(5)->have) : QByteArray();
        release();
        m_job.removeStored(m_url);
        if (main) {
            m_job.parseReplyHeaders(handle, header, true);
        } else if (ResourceHandleClient* client = handle->client()) {
            client->didReceiveResponse(handle, response);
            if (handle->client())
                handle->client()->didFail(handle, notHere);
        }
        m_state = Done;
        return;
    }
    response.setSuggestedFilename(fileName);
    response.setHttpStatusCode(200);
    response.setHttpHeaderField(QStringLiteral("Referer"), referrer);
    response.setHttpHeaderField(QStringLiteral("Content-Disposition"), QStringLiteral("attachment; filename=") + fileName);
    m_state = Done;
    if (ResourceHandleClient* client = handle->client()) {
        client->didReceiveResponse(handle, response);
        if (!main && handle->client())
            handle->client()->didFail(handle, notHere);
    }
}

void ProxyResponser::directLoad()
{
    if (!m_record->isComplete())
        return;
    ResourceHandle* handle = m_handle;
    if (!handle)
        return;
    const QString host = QUrl(m_record->itemText(1)).host();
    if (host.isEmpty()) {
        reportError();
        return;
    }
    // From here on isDirectHost() is true for this host until reset().
    ProxyState::shared().addDirectHost(host, m_record->itemText(2));
    m_job.setDirect(true);
    handOverDirect(handle);
}

void ProxyResponser::handOverDirect(ResourceHandle* handle)
{
    // The handle now belongs to its own transaction; no callback from here.
    m_state = Done;
    m_handle = nullptr;
    // If the job refuses, handle and state are put back first, because reportError() does nothing
    // in Done and needs the handle to reach the client.
    if (!m_job.loadDirect(handle)) {
        m_handle = handle;
        m_state = Taken;
        reportError();
    }
}

void ProxyResponser::fromMemory()
{
    // The resource's complete record is held in the memory store: it is
    // replayed whole, as a 200 (a 304 to a request that asked for no
    // validation would be an empty resource).
    std::shared_ptr<MediaInfo> stored = MemoryStore::shared().find(m_url);
    // Only types 1 to 5 are replayed; they are among those that step treats as header and body.
    if (!stored || stored->type() < 1 || stored->type() > 5) {
        reportError();
        return;
    }
    // The held record is exchanged for the stored one, so the user count drops on the first and
    // rises on the second.
    release();
    m_record = std::move(stored);
    ++m_record->users;
    m_whole = true;
    m_state = Taken;
    deliverWhole();
}

void ProxyResponser::fromDisk()
{
    ResourceHandle* handle = m_handle;
    if (!handle)
        return;
    // ReloadIgnoringCacheData, which buildRequest sets, would pass over the disk cache.
    handle->firstRequest().setCachePolicy(ResourceRequest::UseProtocolCachePolicy);
    handOverDirect(handle);
}

} // namespace Proxy
