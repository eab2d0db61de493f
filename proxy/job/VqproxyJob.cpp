/*
 * Carries a frame's loads through the proxy. load() wraps each handle in a loader, and send()
 * answers it from the memory store, matches it to a stored or announced record, parks it, or opens
 * a connection. Records come back through routeRecord(), by connection, or didReceiveMedia(),
 * which stores them by URL and matches the waiting loaders. The frames of a page share the main
 * frame's reply store, so one frame's connection can bring what another needs. A repeating sweep
 * enforces the time-outs and frees ended loaders.
 */
#include "proxy/job/VqproxyJob.h"
#include "engine/page/IWebPageClient.h"
#include "engine/page/WebPageVq.h"
#include "features/formstate/PageFormState.h"
#include "foundation/settings/CSettingManager.h"
#include "net/http/RedirectChains.h"
#include "net/transaction/ResourceHandle.h"
#include "net/transaction/ResourceHandleClient.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "proxy/block/ProxyParamBlock.h"
#include "proxy/job/ProxyResponser.h"
#include "proxy/job/ProxyState.h"
#include "proxy/job/ReplyStore.h"
#include "proxy/link/ConnectionSet.h"
#include "proxy/media/MediaIdCache.h"
#include "proxy/media/MemoryStore.h"
#include "proxy/stream/MediaInfo.h"

#include <QCoreApplication>
#include <QHash>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>

namespace {

QHash<const QWebFrame*, VqproxyJob*>& jobs()
{
    // The table itself is never deleted, so a frame destroyed late in the process's exit can still
    // look itself up.
    static auto* table = new QHash<const QWebFrame*, VqproxyJob*>();
    return *table;
}

// Ids start at 1 and are unique across all frames, which leaves -1 free to mean that a handle has
// no loader.
int nextLoaderId()
{
    static int id = 0;
    return ++id;
}

} // namespace

VqproxyDataLoader::VqproxyDataLoader(VqproxyJob& owner, ResourceHandle* h, int loaderId)
    : job(owner)
    , handle(h)
    , request(h->firstRequest())
    , url(h->firstRequest().urlText())
    , id(loaderId)
    , isPost(h->firstRequest().httpMethod().compare(QLatin1String("POST"), Qt::CaseInsensitive) == 0)
    , startTime(platform::Clock::monotonic())
    , isMainResource(h->isMainResource())
    , targetType(h->targetType())
{
    // The handle carries the id from here on; cancelLoad() and parseReplyHeaders() find the loader
    // by it.
    h->setProxyLoaderId(loaderId);
}

// A responser freed before it finished reports its error.
VqproxyDataLoader::~VqproxyDataLoader() = default;

VqproxyJob* VqproxyJob::forFrame(QWebFrame* frame)
{
    if (!frame)
        return nullptr;
    VqproxyJob*& job = jobs()[frame];
    if (!job) {
        job = new VqproxyJob(frame);
        // take() removes the entry before the job is deleted, so existingForFrame() finds nothing
        // while the destructor runs.
        QObject::connect(frame, &QObject::destroyed, [frame] { delete jobs().take(frame); });
    }
    return job;
}

VqproxyJob* VqproxyJob::existingForFrame(const QWebFrame* frame)
{
    return jobs().value(frame);
}

VqproxyJob::VqproxyJob(QWebFrame* frame)
    : m_frame(frame)
    , m_sweepTimer(this, &VqproxyJob::sweep)
    , m_restartTimer(this, &VqproxyJob::restart)
    , m_connections(std::make_unique<Proxy::ConnectionSet>(*this))
    , m_sn(ProxyParamBlock::defaults().sn())
{
    m_isMainFrame = frame && !frame->parentFrame();
    if (m_isMainFrame)
        m_ownStore = std::make_unique<Proxy::ReplyStore>();
}

// When the frame's destroyed signal brings us here, Qt has already cleared m_frame, so reset()
// does not reach the child frames. The connections were given a reference to this job and go
// before its other members.
VqproxyJob::~VqproxyJob()
{
    reset();
    m_retired.clear();
    m_connections.reset();
}

// Falls back to this job when the frame or its page is gone. Otherwise the main frame's job is
// made if it does not exist yet, so a child frame may load first.
VqproxyJob* VqproxyJob::mainJob() const
{
    if (m_isMainFrame || !m_frame || !m_frame->page())
        return const_cast<VqproxyJob*>(this);
    return forFrame(m_frame->page()->mainFrame());
}

Proxy::ReplyStore& VqproxyJob::replyStore()
{
    VqproxyJob* main = mainJob();
    if (main && main->m_ownStore)
        return *main->m_ownStore;
    // A frame whose page went away: a store of its own until it is freed.
    if (!m_ownStore)
        m_ownStore = std::make_unique<Proxy::ReplyStore>();
    return *m_ownStore;
}

// Null once the loader has been swept or the job reset. A cancelled loader is still found until
// the next sweep, with a null handle.
VqproxyDataLoader* VqproxyJob::loader(int id) const
{
    auto it = m_loaders.find(id);
    return it == m_loaders.end() ? nullptr : it->second.get();
}

// Ordered by id, which is the order in which the loads started. Callers walk this copy because a
// client called on the way may start a load or reset the job, and both change m_loaders.
std::vector<VqproxyDataLoader*> VqproxyJob::loadersInOrder() const
{
    std::vector<VqproxyDataLoader*> out;
    for (const auto& [id, loader] : m_loaders)
        out.push_back(loader.get());
    return out;
}

// A direct load gets no loader, so neither the sweep nor the time-outs here apply to it. A proxied
// one is put in m_loaders before send(), since loader() has to find it by id once a connection
// opens.
bool VqproxyJob::load(ResourceHandle* handle)
{
    if (!m_sweepTimer.isActive())
        m_sweepTimer.startRepeating(kSweepSeconds);
    if (isDirect(handle))
        return loadDirect(handle);
    const int id = nextLoaderId();
    auto loader = std::make_unique<VqproxyDataLoader>(*this, handle, id);
    loader->redirectHops = VqNet::RedirectChains::take(m_frame.data(), handle->firstRequest().url());
    VqproxyDataLoader& l = *loader;
    m_loaders[id] = std::move(loader);
    if (!send(l)) {
        m_loaders.erase(id);
        return false;
    }
    return true;
}

bool VqproxyJob::isDirect(ResourceHandle*)
{
    if (m_direct)
        return true;
    VqproxyJob* main = mainJob();
    // A child frame copies the main frame's direct mode and keeps it until its own reset().
    if (main != this && main->m_direct) {
        m_direct = true;
        return true;
    }
    // The host tested is that of the page in the frame, not of the resource asked for.
    return m_frame && ProxyState::shared().isDirectHost(m_frame->url().host());
}

bool VqproxyJob::loadDirect(ResourceHandle* handle)
{
    return handle->startDirect(m_frame.data());
}

bool VqproxyJob::isTwoLinkEligible(const VqproxyDataLoader& loader) const
{
    if (!loader.isMainResource || loader.request.httpMethod().toUpper() != QLatin1String("GET"))
        return false;
    const QString path = QUrl(loader.url).path();
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? path.mid(dot + 1).toLower() : QString();
    static const QStringList kResources = {"gif", "jpg", "png", "js", "css", "xml", "ico"};
    if (extension.size() <= 3 && kResources.contains(extension))
        return false;
    for (const char* prefix : {"http://wap.", "http://3g.", "http://m.", "http://mobi."}) {
        if (loader.url.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return false;
    }
    return true;
}

// Also entered again for a load that was parked; it then keeps the responser it has. A connection
// that does not open is reported through the responser, so the result is still true.
bool VqproxyJob::send(VqproxyDataLoader& loader)
{
    if (!loader.responser) {
        loader.twoLinkEligible = isTwoLinkEligible(loader);
        loader.responser = std::make_unique<Proxy::ProxyResponser>(*this, loader);
    }
    // What the memory store holds whole never goes to the proxy again.
    if (!loader.isPost && !loader.isMainResource && Proxy::MemoryStore::shared().contains(loader.url)) {
        auto answer = std::make_shared<Proxy::MediaInfo>(13, 0, nullptr, loader.url);
        loader.responser->takeRecord(answer, true);
        return true;
    }
    const int state = replyStore().stateOf(loader.url);
    // State 0 means that nothing is held or on its way. A POST always goes out, because a record
    // stored under its URL may answer an earlier request.
    if (state == 0 || loader.isPost) {
        VqproxyJob* main = mainJob();
        // While a two-link connection is active, here or in the main frame, the load is parked
        // until resumeWaitingLoaders(). A child frame also enters itself in the main job's list,
        // as that job would not know whom to wake.
        if (m_connections->twoLinkActive()) {
            loader.waiting = true;
            return true;
        }
        if (main != this && main->m_connections->twoLinkActive()) {
            loader.waiting = true;
            main->m_waitingFrames.push_back(m_frame);
            return true;
        }
        if (m_connections->open(loader))
            loader.sent = true;
        else
            loader.responser->fail();
        return true;
    }
    // If the record was only announced, this finds nothing and the load stays as it is until
    // didReceiveMedia() or the sweep matches it.
    matchLoader(loader);
    return true;
}

// Does nothing for a loader that already holds a record, so it can be called on every arrival and
// every sweep.
void VqproxyJob::matchLoader(VqproxyDataLoader& loader)
{
    if (!loader.responser || loader.responser->holdsRecord())
        return;
    std::shared_ptr<Proxy::MediaInfo> record = replyStore().find(loader.url);
    if (!record)
        return;
    const bool whole = record->type() == 3 || record->type() == 4;
    if (loader.responser->takeRecord(record, whole))
        loader.responser->process();
}

void VqproxyJob::matchAllLoaders()
{
    for (VqproxyDataLoader* loader : loadersInOrder()) {
        // A POST gets its reply by connection in routeRecord(); by URL it could be given the
        // answer to another request.
        if (!loader->isPost)
            matchLoader(*loader);
    }
}

void VqproxyJob::resumeWaitingLoaders()
{
    for (VqproxyDataLoader* loader : loadersInOrder()) {
        if (loader->waiting) {
            // Cleared before send(), which may park the load again.
            loader->waiting = false;
            send(*loader);
        }
    }
    if (m_isMainFrame) {
        // The list is moved out first because a resumed frame may enter itself again during the
        // walk. Frames deleted meanwhile show up as null pointers.
        std::vector<QPointer<QWebFrame>> frames = std::move(m_waitingFrames);
        m_waitingFrames.clear();
        for (const QPointer<QWebFrame>& frame : frames) {
            if (VqproxyJob* job = frame ? existingForFrame(frame.data()) : nullptr)
                job->resumeWaitingLoaders();
        }
    }
}

// A plain load that started at 100 s is overdue after 228 s, an upload after 700 s; with a sweep
// every 3 seconds it is noticed slightly later. Ids are collected and erased after the walk, as
// the copied list still points at the loaders.
void VqproxyJob::sweep(Timer<VqproxyJob>*)
{
    const double now = platform::Clock::monotonic();
    std::vector<int> gone;
    for (VqproxyDataLoader* loader : loadersInOrder()) {
        const bool timedOut = now > loader->startTime + (loader->uploading ? kUploadTimeout : kLoadTimeout);
        if (!timedOut) {
            if (loader->finished || loader->cancelled || !loader->responser)
                gone.push_back(loader->id);
            else if (!loader->isPost)
                matchLoader(*loader);
            continue;
        }
        if (loader->cancelled || !loader->responser) {
            gone.push_back(loader->id);
            continue;
        }
        // Already failed once; the loader stays until it is cancelled or the job is reset.
        if (loader->timedOut)
            continue;
        // With a record in hand the time since its last progress counts, not the age of the load,
        // so a long transfer that keeps moving is left alone.
        if (loader->responser->holdsRecord()) {
            // A record that stopped arriving would keep its load for ever.
            const double limit = loader->uploading ? kUploadTimeout : kLoadTimeout;
            if (loader->responser->state() != Proxy::ProxyResponser::Done && now > loader->responser->lastProgress() + limit) {
                // Set before fail(), so that a client that cancels in answer makes cancelLoad()
                // close the load's connections.
                loader->timedOut = true;
                loader->responser->fail();
            }
            continue;
        }
        // Last chance before failing: a record that reached the store is still used, however late.
        std::shared_ptr<Proxy::MediaInfo> record = replyStore().find(loader->url);
        if (!record || loader->isPost) {
            loader->timedOut = true;
            loader->responser->fail();
        } else {
            loader->responser->takeRecord(record, record->type() == 3 || record->type() == 4);
            loader->responser->process();
        }
    }
    for (int id : gone)
        m_loaders.erase(id);
    // load() starts the timer again.
    if (m_loaders.empty())
        m_sweepTimer.stop();
}

// The loader is only marked and cut off from its handle; the next sweep frees it, since its
// responser may be the one calling. Unless the load had timed out, its connection is left running,
// and what it still brings goes to the store for other loads.
void VqproxyJob::cancelLoad(ResourceHandle* handle)
{
    if (!handle)
        return;
    m_restarted.remove(handle);
    if (m_restartHandle == handle)
        m_restartHandle = nullptr;
    VqproxyDataLoader* loader = this->loader(handle->proxyLoaderId());
    // The handle's id must lead to a loader that still belongs to this handle.
    if (!loader || loader->handle != handle)
        return;
    if (loader->responser)
        loader->responser->stop();
    loader->cancelled = true;
    loader->handle = nullptr;
    // A load that gave up waiting frees what still works for it.
    if (loader->timedOut)
        m_connections->closeForLoader(loader->id);
    // A later load of the same URL must not be answered with this reply.
    if (loader->isPost)
        replyStore().remove(loader->url);
    handle->setProxyLoaderId(-1);
}

void VqproxyJob::reportBytes()
{
    // What no load took with its data goes to the page's byte count.
    const int64_t bytes = m_unreportedBytes;
    // Zeroed before the client is called, so bytes are not counted twice if the call leads back
    // here.
    m_unreportedBytes = 0;
    if (bytes < 1 || !m_frame)
        return;
    if (auto* page = qobject_cast<WebPageVq*>(m_frame->page()); page && page->client())
        page->client()->replyBytesReceived(int(std::min<int64_t>(bytes, INT32_MAX)));
}

// The load is left alone if it holds a record, is parked, is served by another connection, or has
// its URL announced, in which case the record may still come.
void VqproxyJob::connectionFinished(Proxy::ProxyNetwork& connection)
{
    reportBytes();
    // Nothing else is on its way for the load: a load without its record
    // fails now instead of at its time-out.
    VqproxyDataLoader* loader = this->loader(connection.loaderId());
    if (loader && loader->responser && !loader->responser->holdsRecord() && !loader->waiting
        && !m_connections->servesLoader(loader->id, &connection) && replyStore().stateOf(loader->url) != 1)
        loader->responser->fail();
}

void VqproxyJob::connectionFailed(Proxy::ProxyNetwork& connection, const ResourceError& error)
{
    reportBytes();
    // With this code the bytes are reported but the load is not failed.
    if (error.errorCode() == 5)
        return;
    VqproxyDataLoader* loader = this->loader(connection.loaderId());
    if (!loader || !loader->responser)
        return;
    if (!error.isNull())
        loader->responser->setError(error);
    // A load that already has a record goes on with it; if the record stops growing, the sweep
    // fails the load later.
    if (!loader->responser->holdsRecord())
        loader->responser->fail();
}

void VqproxyJob::secondConnectionEnded(int)
{
    reportBytes();
}

// Connections are closed before the loaders are stopped, so that none delivers to a loader being
// retired. m_restarted is deliberately left as it is: restart() goes through here, and forgetting
// the handle would let the proxy ask for another restart. m_resetting keeps a nested call from
// resetting the same child again.
void VqproxyJob::reset()
{
    m_resetting = true;
    m_sweepTimer.stop();
    m_restartTimer.stop();
    m_restartHandle = nullptr;
    m_connections->closeAll();
    m_waitingFrames.clear();
    m_retired.clear();
    for (auto& [id, loader] : m_loaders) {
        if (loader->responser)
            loader->responser->stop();
        loader->cancelled = true;
        // A cancelLoad() that comes later then finds no loader and leaves the retired one alone.
        if (loader->handle)
            loader->handle->setProxyLoaderId(-1);
        m_retired.push_back(std::move(loader));
    }
    m_loaders.clear();
    // Retired loaders are freed on a later turn: a responser may be calling.
    if (!m_retired.empty()) {
        auto retired = std::make_shared<std::vector<std::unique_ptr<VqproxyDataLoader>>>(std::move(m_retired));
        m_retired.clear();
        // The empty lambda exists only to own the loaders; they go when Qt discards the delivered
        // call.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [retired] { }, Qt::QueuedConnection);
    }
    if (m_frame) {
        for (QWebFrame* child : m_frame->childFrames()) {
            VqproxyJob* job = existingForFrame(child);
            if (!job || job == this || job->m_resetting)
                break;
            job->reset();
        }
    }
    if (m_isMainFrame && m_ownStore)
        m_ownStore->clear();
    m_direct = false;
    m_resetting = false;
}

void VqproxyJob::restart(Timer<VqproxyJob>*)
{
    // Copied first, because reset() clears m_restartHandle.
    ResourceHandle* handle = m_restartHandle;
    m_restartHandle = nullptr;
    if (!handle)
        return;
    reset();
    if (!load(handle) && handle->client())
        handle->client()->didFail(handle, ResourceError());
}

ResourceHandleClient* VqproxyJob::reportReceivedLength(ResourceHandle* handle)
{
    ResourceHandleClient* client = handle ? handle->client() : nullptr;
    if (!client || m_unreportedBytes < 1)
        return client;
    const int64_t bytes = m_unreportedBytes;
    m_unreportedBytes = 0;
    client->didReceiveDataLength(handle, int(bytes));
    // Read again, since the client may have detached itself during the notification; callers use
    // only this result.
    return handle->client();
}

void VqproxyJob::deliverData(ResourceHandle* handle, const char* bytes, int n)
{
    if (ResourceHandleClient* client = reportReceivedLength(handle))
        client->didReceiveData(handle, bytes, n, 0);
}

void VqproxyJob::deliverFinish(ResourceHandle* handle)
{
    if (ResourceHandleClient* client = reportReceivedLength(handle))
        client->didFinishLoading(handle, 0);
}

void VqproxyJob::removeStored(const QString& url)
{
    replyStore().remove(url);
}

// Acts on the record's type. Types 12, 15 and 10 steer the job and end here; of the others, only a
// main-resource record goes on to the loader of its connection.
void VqproxyJob::routeRecord(Proxy::ProxyNetwork& connection, const std::shared_ptr<Proxy::MediaInfo>& record)
{
    switch (record->type()) {
    case 12:
        m_connections->openSecondConnections(connection, *record);
        return;
    case 15:
        // The settings are applied only when the record is complete, so a partial one has no
        // effect.
        if (record->isComplete() && applyClientSettings(*record)) {
            VqproxyDataLoader* loader = this->loader(connection.loaderId());
            // One restart per load: a proxy that keeps asking would loop.
            if (loader && loader->handle && !m_restartTimer.isActive() && !m_restarted.contains(loader->handle)) {
                m_restarted.insert(loader->handle);
                m_restartHandle = loader->handle;
                // A zero-delay timer, because reset() closes the connections and this call comes
                // from one of them.
                m_restartTimer.startOneShot(0);
            }
        }
        return;
    case 10:
        // May run repeatedly while the record grows: announce() takes only complete items, and
        // noting a URL twice changes nothing.
        replyStore().announce(connection.url(), *record);
        return;
    default:
        break;
    }
    if (!record->mainResource)
        return;
    VqproxyDataLoader* loader = this->loader(connection.loaderId());
    if (loader && loader->responser) {
        loader->responser->takeRecord(record, false);
        loader->responser->process();
    }
}

// Types up to 5 and 8, 9 and 11 are stored. The order matters: the record is stored, then the ids
// it teaches may add local records, and matchAllLoaders() runs last so that waiting loads can take
// either kind at once.
void VqproxyJob::didReceiveMedia(Proxy::ProxyNetwork& connection, const std::shared_ptr<Proxy::MediaInfo>& record)
{
    const int type = record->type();
    if (type > 5 && type != 8 && type != 9 && type != 11) {
        // Records that steer the connections acted while they arrived; the
        // last progress of the main record still reaches its loader.
        if (record->mainResource)
            routeRecord(connection, record);
        return;
    }
    const QString key = record->key();
    replyStore().put(connection.url(), key, record);
    learnMediaIds(connection.url(), key, record);
    // The last piece of a record being replayed.
    if (record->mainResource)
        routeRecord(connection, record);
    matchAllLoaders();
}

// Returns whether the proxy asked for the load to be restarted. Bit 1 turns the short form on, bit
// 2 turns it off and asks for the restart; with both set (3) the second test wins.
bool VqproxyJob::applyClientSettings(const Proxy::MediaInfo& record)
{
    CSettingManager* settings = CSettingManager::existingInstance();
    if (!record.isComplete())
        return false;
    bool restart = false;
    if (const Proxy::MediaItem* flags = record.item(1)) {
        const uint32_t bits = uint32_t(flags->toInt());
        if (bits & 1)
            ProxyState::shared().setShortForm(true);
        if (bits & 2) {
            ProxyState::shared().setShortForm(false);
            restart = true;
        }
    }
    if (settings) {
        const Proxy::MediaItem* number = record.item(2);
        const QString text1 = record.itemText(3);
        const QString text2 = record.itemText(4);
        const int value = number ? number->toInt() : 0;
        if (value > 0 || !text1.isEmpty() || !text2.isEmpty()) {
            // The identity belongs to the main thread: the edit is made there.
            platform::RunLoop::main().post([value, text1, text2] {
                // Looked up again because the instance may be gone by the time the task runs.
                // Values that are empty or not positive leave the identity's fields unchanged.
                CSettingManager* manager = CSettingManager::existingInstance();
                if (!manager)
                    return;
                manager->updateIdentity([&](ClientIdentity& id) {
                    id.proxyReplyFlag = true;
                    if (value > 0)
                        id.proxyReplyValue = value;
                    if (!text1.isEmpty())
                        id.proxyReplyText1 = text1;
                    if (!text2.isEmpty())
                        id.proxyReplyText2 = text2;
                });
            });
        }
        const Proxy::MediaItem* before = record.item(9);
        const Proxy::MediaItem* after = record.item(10);
        const int32_t sizeBefore = before ? before->toInt() : 0;
        const int32_t sizeAfter = after ? after->toInt() : 0;
        // Sizes of 1000 before and 400 after add 600 saved bytes. An absent item counts as 0.
        if (sizeAfter < sizeBefore)
            settings->traffic().addSavedBytes(double(sizeBefore - sizeAfter));
    }
    // "a|b" adds two hosts, and empty parts are skipped. This also runs without a settings
    // instance.
    for (const QString& host : record.itemText(5).split(QLatin1Char('|'), Qt::SkipEmptyParts))
        ProxyState::shared().addDirectHost(host, QString(""));
    return restart;
}

void VqproxyJob::learnMediaIds(const QString& connectionKey, const QString& url, const std::shared_ptr<Proxy::MediaInfo>& shared)
{
    const Proxy::MediaInfo& record = *shared;
    if (!record.isComplete())
        return;
    Proxy::MediaIdCache& ids = Proxy::MediaIdCache::shared();
    if (record.type() == 11) {
        const Proxy::MediaItem* list = record.item(1);
        if (!list || !list->data())
            return;
        // The list is a run of 8-byte ids: 20 bytes hold two, and the 4 left over are ignored.
        // Each id known locally puts its record into the reply store under that record's own key,
        // so a load for it needs no request.
        for (int at = 0; at + 8 <= list->have; at += 8) {
            std::shared_ptr<Proxy::MediaInfo> local = ids.findById(QByteArray(list->data() + at, 8));
            if (local)
                replyStore().put(connectionKey, local->key(), local);
        }
        return;
    }
    // From here on send() answers loads of this URL from the memory store, except POSTs and main
    // resources.
    if (record.type() >= 1 && record.type() <= 5 && record.cacheFlag() > 0) {
        ids.add(connectionKey, url, record.cacheFlag(), record.mediaId());
        Proxy::MemoryStore::shared().put(url, shared);
    }
}
