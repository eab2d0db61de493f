#pragma once
#include "foundation/thread/Timer.h"
#include "net/http/CHttpRequest.h"
#include "net/http/CHttpResponse.h"
#include "net/http/IHttpTransListener.h"
#include "net/http/UrlConnection.h"
#include "net/transaction/BaseTransaction.h"
#include <functional>
#include <memory>

class CUnZip;
class ResourceHandle;

namespace VqNet {

// One http or https load over a URL connection, on the engine thread.
//
// Engine road (an observer): the request gets "Cookie", "Vqcpara", "Accept"
// and, on a POST without body, "Content-Length: 0". A gzip body of a request
// that set its own "Accept-Encoding" (the connection then leaves it) is inflated
// here. A redirect of a page
// engine load (the observer is a resource handle's data load handler) is
// handed to the engine, which follows it with a new load; the hop count goes
// with it. Other observers have their redirects followed here. The owner ends
// the transaction with release().
//
// Shell road (a listener): the request goes out as the caller gave it, POST
// or GET; redirects are followed here, unless the request hands them over:
// then the 3xx, its head and body, is the exchange's response. The adapter deletes the transaction
// when its id is cancelled.
//
// Either road follows at most eight redirects: the ninth fails with -1,
// "Redirect Too Many", and nothing follows the failure.
class HttpTransaction : public BaseTransaction, private IUrlConnectionClient {
public:
    static constexpr int maxRedirects = 8;

    HttpTransaction(const ResourceRequest& request, ITransactionObserver* observer);
    // id 0 draws a new one; else an id drawn before from BaseTransaction::nextId().
    HttpTransaction(const CHttpRequest& request, IHttpTransListener* listener, int id = 0);
    // Shell road: the adapter deletes the transaction directly.
    ~HttpTransaction() override;

    int start() override;
    void cancel() override;
    void release() override;

    // Shell road: the response head once it arrived (null on the engine road).
    const CHttpResponse* response() const { return m_response.get(); }
    int redirectCount() const { return m_redirectCount; }
    // Shell road: reads the reply again after the listener was backed up.
    void resumeReading();
    // Shell road: unread bytes the socket may keep while reading is held.
    static constexpr int64_t shellReadBuffer = 1024 * 1024;
    // What is being sent now; null before start.
    const UrlRequest* connectionRequest() const { return m_connection ? &m_connection->currentRequest() : nullptr; }
    // Shell road: finished or failed. The hook runs once at that end, after
    // the listener heard it and the socket went back to the pool.
    bool hasEnded() const { return m_ended; }
    void whenEnded(std::function<void()> hook) { m_endHook = std::move(hook); }

private:
    int startEngineRoad();
    int startShellRoad();
    void open(const UrlRequest& request, int64_t readLimit = 0, int32_t group = 0);

    bool willSendRequest(UrlConnection*, UrlRequest& proposed, const UrlResponse& redirectResponse) override;
    void didReceiveResponse(UrlConnection*, const UrlResponse& response) override;
    void didReceiveData(UrlConnection*, const QByteArray& data, int64_t lengthReceived) override;
    void didFinishLoading(UrlConnection*) override;
    void didFail(UrlConnection*, int code, const QString& reason) override;
    void didSendBodyData(UrlConnection*, int64_t bytesWritten, int64_t totalWritten, int64_t totalExpected) override;

    bool followRedirect(UrlRequest& proposed, const UrlResponse& redirectResponse);
    void reportFailure(int code, const QString& text);
    void reportFinished();
    void runEndHook();
    void storeResponseCookies(const UrlResponse& response);
    ResourceResponse engineResponse(const UrlResponse& response) const;
    void onDeleteTimer(Timer<HttpTransaction>*);
    // The frame of a page engine load, for its redirect chain; null otherwise.
    const void* frameOfLoad() const;

    std::unique_ptr<CHttpResponse> m_response;
    std::unique_ptr<CHttpRequest> m_shellRequest;
    IHttpTransListener* m_listener = nullptr;
    ResourceHandle* m_handle = nullptr;
    int m_redirectCount = 0;
    std::unique_ptr<UrlConnection> m_connection;
    Timer<HttpTransaction> m_deleteTimer;
    bool m_ended = false; // finished or failed: nothing more is reported
    std::unique_ptr<CUnZip> m_unzip;
    std::function<void()> m_endHook;
};

} // namespace VqNet
