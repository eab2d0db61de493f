#pragma once
#include "foundation/thread/Timer.h"
#include "net/transaction/ResourceError.h"

#include <QString>
#include <memory>

class ResourceHandle;
class VqproxyJob;
struct VqproxyDataLoader;

namespace Proxy {

class MediaInfo;

// Replays the record that answers one load to its handle's client: the
// response from the record's header text, the body in pieces of at most
// 4096 bytes as the record's progress brings them, then the finish; or the
// stored error. Engine thread only.
class ProxyResponser {
public:
    static constexpr int kPieceBytes = 4096;
    enum State { New, Taken, HeadersDelivered, Done, Failing, DownloadHandled };

    ProxyResponser(VqproxyJob& job, VqproxyDataLoader& loader);
    ~ProxyResponser();
    ProxyResponser(const ProxyResponser&) = delete;
    ProxyResponser& operator=(const ProxyResponser&) = delete;

    bool takeRecord(const std::shared_ptr<MediaInfo>& record, bool whole);
    // The record made progress (or was just taken).
    void process();
    void fail();
    // No callback after this.
    void stop();
    void setError(const ResourceError& error) { m_error = error; }
    void reportError();

    bool holdsRecord() const { return bool(m_record); }
    // When the held record last made progress (clock seconds).
    double lastProgress() const { return m_lastProgress; }
    State state() const { return m_state; }

private:
    void step(Timer<ProxyResponser>*);
    void schedule();
    // (ready, redirected)
    std::pair<bool, bool> deliverHeaders();
    void deliverInPieces();
    bool deliverNextPiece();
    void deliverWhole();
    void download();
    void directLoad();
    void fromMemory();
    void fromDisk();
    void handOverDirect(ResourceHandle* handle);
    void release();

    VqproxyJob& m_job;
    VqproxyDataLoader& m_loader;
    ResourceHandle* m_handle;
    Timer<ProxyResponser> m_timer;
    std::shared_ptr<MediaInfo> m_record;
    int m_delivered = 0;
    State m_state = New;
    bool m_whole = false;
    QString m_url;
    ResourceError m_error;
    int m_redirectResult = 0;
    double m_lastProgress = 0;
};

} // namespace Proxy
