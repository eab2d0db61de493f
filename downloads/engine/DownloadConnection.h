#pragma once
#include "foundation/thread/Timer.h"
#include "net/http/CHttpRequest.h"
#include "net/http/IHttpTransListener.h"

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>
#include <memory>

class DownloadTask;
struct DownloadPart;

// One HTTP connection of a download task: fetches the task's free parts one
// after another through the shell-side HTTP adapter, whose callbacks arrive
// on the main thread. Once a part's response has come, the next free parts
// are asked for behind it, a chain of them, so the parts follow each other on
// the socket without waiting for the main thread: one part ahead is not
// enough when a part's body comes faster than a round trip through the main
// thread. A connection that was killed inside one of its own
// calls is destroyed when that call ends.
class DownloadConnection : public VqNet::IHttpTransListener {
public:
    explicit DownloadConnection(DownloadTask* task);
    ~DownloadConnection() override;

    void start();
    // Marks dead and cancels; destroys the connection unless one of its own
    // calls is under way.
    void kill();
    // Releases the part and cancels the transaction.
    void cancel();
    bool isDead() const { return m_isDead; }
    DownloadPart* part() const { return m_part; }
    int32_t transactionId() const { return m_transactionId; }

    void onProgress(int32_t transaction, int32_t length) override;
    void onResponse(int32_t transaction, const VqNet::CHttpResponse* response) override;
    void onData(int32_t transaction, const char* bytes, int32_t length) override;
    void onFinished(int32_t transaction) override;
    void onError(int32_t transaction, int32_t code, const char* text) override;

private:
    class Scope;
    void startPart();
    std::unique_ptr<VqNet::CHttpRequest> buildRequest(const DownloadPart& part) const;
    // Tops up the chain of free parts' requests behind the current one, each
    // posted behind the one before it so that it goes out as soon as that
    // exchange ends on the engine thread.
    void askAhead();
    // Makes the first asked-ahead exchange the current one; false when there is none.
    bool takeAhead();
    // Gives the asked-ahead parts back and releases their transactions.
    void dropAhead();
    // The current exchange is over: the asked-ahead one, else a new start.
    void nextPart();
    void handleResponse(const VqNet::CHttpResponse& response);
    // fileTypeForName, remembered for the last few texts: every part's
    // response asks again with the same texts, and the lookup is a long scan.
    int fileTypeOf(const QString& text);
    void handleData(const char* bytes, int64_t length);
    void handleFinished();
    void releasePart();
    void dropTransaction();
    void reportError(uint32_t status, const QString& text);
    void armSilenceTimer();
    void onSilence(Timer<DownloadConnection>*);

    DownloadTask* m_task;
    bool m_isDead = false;
    DownloadPart* m_part = nullptr;
    int32_t m_transactionId = -1;
    std::unique_ptr<VqNet::CHttpRequest> m_request;
    int m_depth = 0;             // own calls under way
    bool m_responded = false;    // a 200 or 206 arrived for the current request
    uint64_t m_received = 0;     // bytes written for the current request
    const int32_t m_connectionGroup; // the adapter's connection group of every request
    Timer<DownloadConnection> m_silenceTimer;
    struct Ahead {
        DownloadPart* part = nullptr;
        int32_t transactionId = -1;
        std::unique_ptr<VqNet::CHttpRequest> request;
    };
    std::deque<Ahead> m_ahead; // in the order they go out
    std::vector<std::pair<QString, int>> m_types; // the last texts looked up
};
