#pragma once
#include "foundation/thread/IThreadCmdHandler.h"
#include "net/http/CHttpRequest.h"
#include "net/http/HttpEvent.h"
#include "net/http/IHttpTransListener.h"
#include <QHash>
#include <QList>
#include <QSet>

class NetworkTransWrapper;

// HTTP for main-thread code: each exchange runs as a shell-road transaction on
// the engine thread (engine commands 60 and 61), and its events come back to
// the caller's listener on the main thread as shell commands 27 to 31.
//
// An event reaches the listener only while its own transaction id is still
// registered: after cancelTransaction nothing of that transaction arrives,
// even when it was already on its way and the listener has started another.
// Events that come while startTransaction still waits for the engine thread
// are held and delivered, in order, once the id is known.
class NetworkAdapterVq : public IThreadCmdHandler {
public:
    static NetworkAdapterVq& instance();
    // Installs engine commands 60 and 61 and the payload rules of the shell
    // commands; start-up calls it before the engine thread starts.
    static void registerCommands();

    // Main thread. The request is copied during the call (after "User-Agent"
    // and "Cookie" were added to it when addDefaults is set). The id, or -1.
    int32_t startTransaction(VqNet::CHttpRequest* request, VqNet::IHttpTransListener* listener, int32_t reserved, bool addDefaults);
    // Main thread: stops and deletes the transaction; unknown ids do nothing.
    void cancelTransaction(int32_t id);
    // Main thread, for callers that need no answer from the engine thread:
    // the id is drawn here and the start is posted, so the call never waits.
    // -1 only without a request or an engine thread. The request is copied
    // as it stands ("User-Agent" and "Cookie" go into the copy). End it with
    // releaseTransaction (cancelTransaction does the same for such an id).
    // With `after` (an id of an earlier posted transaction) it starts only
    // once that one has ended on the engine thread, usually on its socket.
    int32_t postTransaction(VqNet::CHttpRequest* request, VqNet::IHttpTransListener* listener, bool addDefaults, int32_t after = -1);
    // Main thread: like cancelTransaction, without waiting. Nothing of the
    // transaction arrives any more; the engine thread deletes it, in order
    // after everything posted before, and its wrapper with it.
    void releaseTransaction(int32_t id);
    bool isListenerActive(VqNet::IHttpTransListener* listener) const;
    // Bytes of the transaction's data that wait for the main thread; the
    // engine thread stops reading its reply while they pass ShellFlow::limit.
    int64_t queuedBytes(int32_t id) const;

    bool handle(ShellCommand* command) override;

private:
    NetworkAdapterVq();
    bool isCurrent(const HttpEvent& event) const;
    void deliver(const HttpEvent& event);
    void drainHeld();

    QHash<int32_t, NetworkTransWrapper*> m_transactions;
    QSet<const NetworkTransWrapper*> m_starting;
    QList<HttpEvent*> m_held;
    bool m_drainPosted = false;
};
