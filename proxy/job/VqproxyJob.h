#pragma once
#include "foundation/thread/Timer.h"
#include "net/transaction/ResourceError.h"
#include "net/transaction/ResourceRequest.h"
#include "proxy/link/ProxyNetwork.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <QWebFrame>
class ResourceHandle;
class ResourceHandleClient;
class ResourceResponse;
class VqproxyJob;

namespace Proxy {
class ConnectionSet;
class MediaInfo;
class ProxyResponser;
class ReplyStore;
struct FormBodyParts;
}

// One resource load carried through the proxy.
struct VqproxyDataLoader {
    VqproxyDataLoader(VqproxyJob& job, ResourceHandle* handle, int id);
    ~VqproxyDataLoader();

    VqproxyJob& job;
    ResourceHandle* handle;
    ResourceRequest request;
    std::unique_ptr<Proxy::ProxyResponser> responser;
    QString url;
    int id;
    bool isPost;
    double startTime;
    bool sent = false;
    bool twoLinkEligible = false;
    bool timedOut = false;
    bool finished = false;
    bool cancelled = false;
    bool uploading = false;
    bool isMainResource;
    bool waiting = false;
    int redirectHops = 0; // proxy redirects behind this load
    int targetType;
};

// The proxy transport of one frame: it takes the frame's loads, opens
// proxy connections for them, routes the reply records they bring to the
// loads that want them and keeps the frame's page state for the requests.
// Made on a frame's first proxied load and freed with the frame. Engine
// thread only.
class VqproxyJob {
public:
    static constexpr double kSweepSeconds = 3.0;
    static constexpr double kLoadTimeout = 128.0;
    static constexpr double kUploadTimeout = 600.0;
    static constexpr int kMaxRedirects = 8;

    // The frame's job, made on first use; none without a frame.
    static VqproxyJob* forFrame(QWebFrame* frame);
    static VqproxyJob* existingForFrame(const QWebFrame* frame);

    explicit VqproxyJob(QWebFrame* frame);
    ~VqproxyJob();
    VqproxyJob(const VqproxyJob&) = delete;
    VqproxyJob& operator=(const VqproxyJob&) = delete;

    bool load(ResourceHandle* handle);
    void cancelLoad(ResourceHandle* handle);
    void reset();
    bool loadDirect(ResourceHandle* handle);

    QWebFrame* frame() const { return m_frame.data(); }
    bool isMainFrame() const { return m_isMainFrame; }
    Proxy::ReplyStore& replyStore();
    Proxy::ConnectionSet& connections() { return *m_connections; }
    VqproxyDataLoader* loader(int id) const;
    size_t loaderCount() const { return m_loaders.size(); }
    bool isResetting() const { return m_resetting; }
    void setDirect(bool direct) { m_direct = direct; }

    // From the connections.
    void addUnreportedBytes(int64_t n) { m_unreportedBytes += n; }
    void connectionFinished(Proxy::ProxyNetwork& connection);
    void connectionFailed(Proxy::ProxyNetwork& connection, const ResourceError& error);
    void secondConnectionEnded(int loaderId);
    void resumeWaitingLoaders();
    void routeRecord(Proxy::ProxyNetwork& connection, const std::shared_ptr<Proxy::MediaInfo>& record);
    void didReceiveMedia(Proxy::ProxyNetwork& connection, const std::shared_ptr<Proxy::MediaInfo>& record);

    // From the responsers.
    void deliverData(ResourceHandle* handle, const char* bytes, int n);
    void deliverFinish(ResourceHandle* handle);
    // -1 no client; 200 a response went to the client; 302 a redirect was
    // handed to it; 303 it refused the redirect; 999 too many redirects.
    int parseReplyHeaders(ResourceHandle* handle, const QByteArray& headerBytes, bool mainResource);
    void removeStored(const QString& url);

    // Request building.
    // `form` is the request's body as a multipart form, when it is one: its
    // file bytes stay out of the block.
    bool buildRequest(const Proxy::ProxyConnectionParams& params, ResourceRequest& request, const Proxy::FormBodyParts* form = nullptr);
    // "upload://" and the session of the job's last upload.
    const QString& uploadReference() const { return m_uploadRef; }
    QString makeJobId(const QString& url) const;
    static int imageQualityCode(int quality, bool extraFlag);

private:
    bool isDirect(ResourceHandle* handle);
    bool send(VqproxyDataLoader& loader);
    void matchLoader(VqproxyDataLoader& loader);
    void matchAllLoaders();
    bool isTwoLinkEligible(const VqproxyDataLoader& loader) const;
    bool addPageParams(class ProxyParamBlock& block, bool hasJobId, bool secondLink);
    bool wantsFavicon(const ResourceRequest& request) const;
    bool applyClientSettings(const Proxy::MediaInfo& record);
    void learnMediaIds(const QString& connectionKey, const QString& url, const std::shared_ptr<Proxy::MediaInfo>& record);
    void reportBytes();
    // Hands the bytes not yet reported to the client's length notification;
    // the client afterwards, null when it went away.
    ResourceHandleClient* reportReceivedLength(ResourceHandle* handle);
    void sweep(Timer<VqproxyJob>*);
    void restart(Timer<VqproxyJob>*);
    VqproxyJob* mainJob() const;
    std::vector<VqproxyDataLoader*> loadersInOrder() const;

    QPointer<QWebFrame> m_frame;
    // Upload reference of the page's uploads ("upload://" and a session id);
    // empty until the page uploads.
    QString m_uploadRef;
    std::unique_ptr<class PageFormState> m_formState;
    Timer<VqproxyJob> m_sweepTimer;
    Timer<VqproxyJob> m_restartTimer;
    ResourceHandle* m_restartHandle = nullptr;
    // Handles restarted once on the proxy's request; a second ask is ignored.
    QSet<const ResourceHandle*> m_restarted;
    std::map<int, std::unique_ptr<VqproxyDataLoader>> m_loaders;
    std::vector<std::unique_ptr<VqproxyDataLoader>> m_retired;
    std::vector<QPointer<QWebFrame>> m_waitingFrames;
    std::unique_ptr<Proxy::ConnectionSet> m_connections;
    std::unique_ptr<Proxy::ReplyStore> m_ownStore;
    QString m_sn;
    bool m_isMainFrame = false;
    bool m_direct = false;
    bool m_resetting = false;
    int64_t m_unreportedBytes = 0;
};
