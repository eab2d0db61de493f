/*
 * Runs a URL load to its end while the calling thread blocks. The worker drives a connection with
 * an event loop of its own, and the client gathers response and data until an ending or the
 * deadline quits that loop. The result then goes back under a mutex, and the worker is joined
 * before the caller returns.
 */
#include "net/http/SynchronousLoader.h"
#include "net/http/UrlConnection.h"
#include "foundation/settings/BundleLimit.h"
#include <QEventLoop>
#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace VqNet {

namespace {

// In milliseconds and atomic, since the worker reads it while another thread may set it.
std::atomic<int> g_deadlineOverride { 0 };

class SynchronousClient : public IUrlConnectionClient {
public:
    SynchronousClient(const UrlRequest& first, QEventLoop& loop)
        : m_first(first)
        , m_loop(loop)
    {
    }
    SynchronousLoadResult result;
    bool hadResponse = false;
    bool ended = false;

    bool willSendRequest(UrlConnection* connection, UrlRequest& proposed, const UrlResponse&) override
    {
        // Each redirect is held against the first address, not the hop before it.
        const QUrl& a = m_first.url;
        const QUrl& b = proposed.url;
        if (a.scheme().compare(b.scheme(), Qt::CaseInsensitive) != 0 || a.host().compare(b.host(), Qt::CaseInsensitive) != 0
            || a.port(-1) != b.port(-1)) {
            connection->cancel();
            didFail(connection, UrlErrorBadServerResponse, QStringLiteral("bad server response"));
            return false;
        }
        return true;
    }
    void didReceiveResponse(UrlConnection*, const UrlResponse& response) override
    {
        result.response = response;
        hadResponse = true;
    }
    void didReceiveData(UrlConnection*, const QByteArray& data, int64_t) override { result.data += data; }
    void didFinishLoading(UrlConnection*) override
    {
        ended = true;
        m_loop.quit();
    }
    void didFail(UrlConnection*, int code, const QString& reason) override
    {
        // The deadline and the connection may both report an end; a failure after the first is
        // ignored.
        if (ended)
            return;
        ended = true;
        result.errorCode = code;
        result.errorDomain = QString::fromLatin1(urlErrorDomain);
        result.errorText = reason;
        m_loop.quit();
    }

private:
    UrlRequest m_first;
    QEventLoop& m_loop;
};

SynchronousLoadResult runOnThisThread(const UrlRequest& request)
{
    // Destruction runs in reverse, so the connection goes before the client it points to, and the
    // client before its loop.
    QEventLoop loop;
    SynchronousClient client(request, loop);
    UrlConnection connection(request, &client);
    // However the bytes come, the load ends by the deadline.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        connection.cancel();
        client.didFail(&connection, UrlErrorTimedOut, QStringLiteral("timed out"));
    });
    deadline.start(synchronousLoadDeadline());
    connection.start();
    loop.exec();
    deadline.stop();
    connection.cancel();
    // The worker ends with this load: its connections go now, not at its exit.
    UrlConnection::closeIdleConnections();
    // No event loop runs here any more, so objects left to deleteLater are deleted by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SynchronousLoadResult result = client.result;
    // An end with neither an error nor a response counts as a failure too, with the unknown error
    // code.
    if (result.errorCode != 0 || !client.hadResponse) {
        UrlResponse failed;
        failed.url = request.url;
        failed.expectedContentLength = 0;
        if (result.errorCode == 0) {
            result.errorCode = UrlErrorUnknown;
            result.errorDomain = QString::fromLatin1(urlErrorDomain);
        }
        failed.statusCode = result.errorCode == UrlErrorUserCancelledAuthentication ? 401 : result.errorCode;
        result.response = failed;
    }
    return result;
}

} // namespace

int synchronousLoadDeadline()
{
    const int override = g_deadlineOverride.load();
    if (override > 0)
        return override;
    // Capped in seconds before the multiplication: 60 gives 60,000, and a day gives 86,400,000,
    // which still fits an int.
    return int(std::min<uint32_t>(bundleLimit("SyncLoadTimeout", 60), 24u * 3600) * 1000);
}

void setSynchronousLoadDeadline(int milliseconds)
{
    g_deadlineOverride = milliseconds;
}

SynchronousLoadResult loadSynchronously(const UrlRequest& request)
{
    SynchronousLoadResult result;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread worker([&] {
        // Runs without the lock. Using the caller's request by reference works because the caller
        // stays until the join.
        SynchronousLoadResult r = runOnThisThread(request);
        std::lock_guard<std::mutex> lock(mutex);
        result = std::move(r);
        finished = true;
        done.notify_one();
    });
    {
        // The worker cannot wait for this thread, so a plain wait cannot
        // deadlock; the connection's time-out ends a silent transfer.
        std::unique_lock<std::mutex> lock(mutex);
        // The flag covers a worker that finishes before this wait begins, as well as spurious
        // wake-ups.
        done.wait(lock, [&] { return finished; });
    }
    // A std::thread must be joined before it is destroyed, and the worker may still be using the
    // local mutex and condition.
    worker.join();
    return result;
}

} // namespace VqNet
