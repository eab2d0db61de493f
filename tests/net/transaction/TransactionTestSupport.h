#pragma once
#include "foundation/thread/WebCoreWorkerThread.h"
#include "net/transaction/BaseTransaction.h"
#include "net/transaction/ITransactionObserver.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>
#include <functional>

// Helpers of the transaction and engine tests: everything runs on the engine
// thread, and waits serve its events until told the result.
namespace transtest {

inline void onEngineThread(const std::function<void()>& call)
{
    WebCoreWorkerThread::globalWebCoreThread()->performSync(call);
}

// Serves engine-thread events until done() holds; false after a long guard
// (a hang, reported as a failure instead of blocking the run).
inline bool serveUntil(const std::function<bool()>& done, int guardMs = 20000)
{
    bool expired = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { expired = true; });
    guard.start(guardMs);
    while (!done() && !expired)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

// Serves every event queued now and those they queue at once (a few turns).
inline void serveTurns(int turns = 20)
{
    for (int i = 0; i < turns; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Records a transaction's events as short lines.
class RecordingObserver : public ITransactionObserver {
public:
    void willSendRequest(ResourceRequest& request, const ResourceResponse&) override
    {
        events << QStringLiteral("redirect ") + request.urlText();
    }
    void didReceiveResponse(const ResourceResponse& r) override
    {
        response = r;
        events << QStringLiteral("response %1 %2 %3").arg(r.mimeType(), r.textEncodingName()).arg(r.httpStatusCode());
        if (onResponse)
            onResponse();
    }
    void didReceiveData(const char* bytes, int32_t length, int32_t received) override
    {
        data.append(bytes, length);
        events << QStringLiteral("data %1 %2").arg(length).arg(received);
    }
    void didReceiveDataLength(int32_t length) override { events << QStringLiteral("length %1").arg(length); }
    void didFinishLoading() override
    {
        events << QStringLiteral("finish");
        ended = true;
    }
    void didFail(const ResourceError& e) override
    {
        error = e;
        events << (e.isNull() ? QStringLiteral("fail null") : QStringLiteral("fail ") + e.localizedDescription());
        ended = true;
    }
    void didReportProgress(int32_t, int32_t, int32_t, int32_t, int32_t) override { events << QStringLiteral("progress"); }
    void transactionGone() override { events << QStringLiteral("gone"); }

    QStringList events;
    ResourceResponse response;
    ResourceError error;
    QByteArray data;
    bool ended = false;
    std::function<void()> onResponse;
};

} // namespace transtest
