// Whole-road benchmark of a response head with many Set-Cookie fields: for
// each field count, the loopback peer's /manycookies answer is taken by a
// bare URL connection (its own response reader) and by an engine-road HTTP
// transaction (the connection, the joined response fields, the cookie store),
// and the same head is handed to the transaction's connection side directly
// (the system's own share, without Qt), interleaved; prints the median
// seconds of each and their growth per doubling (2 means linear, 4
// quadratic). `--counts=a,b,...` (the peer's rounds), `--heads=a,b,...` (the
// direct ones, which reach further), `--rounds=N`.
#include "foundation/files/AppFolders.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "net/cookie/CookieCache.h"
#include "net/cookie/CookieStore.h"
#include "net/http/HttpTransaction.h"
#include "net/http/UrlConnection.h"
#include "net/transaction/ITransactionObserver.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include "bench/Median.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// `done` is a reference because the client's callbacks set it while events are processed here. The
// wait has no time limit: it ends only when a finish or fail callback arrives, and at once if the
// flag is already set.
void serveUntil(const bool& done)
{
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Drops the data and only notes the end. Both finish and failure set the flag, since serveUntil
// would otherwise wait forever after an error.
struct Bare : VqNet::IUrlConnectionClient {
    bool done = false;
    bool willSendRequest(VqNet::UrlConnection*, VqNet::UrlRequest&, const VqNet::UrlResponse&) override { return false; }
    void didReceiveResponse(VqNet::UrlConnection*, const VqNet::UrlResponse&) override { }
    void didReceiveData(VqNet::UrlConnection*, const QByteArray&, int64_t) override { }
    void didFinishLoading(VqNet::UrlConnection*) override { done = true; }
    void didFail(VqNet::UrlConnection*, int, const QString&) override { done = true; }
};

// The counterpart of Bare for a transaction, with the same rule that either ending sets the flag.
struct Observer : ITransactionObserver {
    bool done = false;
    void willSendRequest(ResourceRequest&, const ResourceResponse&) override { }
    void didReceiveResponse(const ResourceResponse&) override { }
    void didReceiveData(const char*, int32_t, int32_t) override { }
    void didReceiveDataLength(int32_t) override { }
    void didFinishLoading() override { done = true; }
    void didFail(const ResourceError&) override { done = true; }
    void didReportProgress(int32_t, int32_t, int32_t, int32_t, int32_t) override { }
    void transactionGone() override { }
};

double bareRound(const QUrl& url)
{
    // Declared before the connection, so it is destroyed after it and the pointer the connection
    // was given stays valid for the connection's whole life.
    Bare client;
    VqNet::UrlRequest request;
    request.url = url;
    VqNet::UrlConnection connection(request, &client);
    const auto start = std::chrono::steady_clock::now();
    connection.start();
    serveUntil(client.done);
    return seconds(start);
}

double transactionRound(const QUrl& url)
{
    // Each round starts from an empty store; otherwise it would meet the cookies of the rounds
    // before. The clearing stays outside the timed span.
    CookieStore::instance().clearAll();
    Observer observer;
    auto* transaction = new VqNet::HttpTransaction(ResourceRequest(url), &observer);
    const auto start = std::chrono::steady_clock::now();
    transaction->start();
    serveUntil(observer.done);
    const double took = seconds(start);
    // Given up through release() rather than delete, after the time has been read and while the
    // observer on the stack still exists.
    transaction->release();
    return took;
}

// The head /manycookies?n=count sends, handed over as the connection would.
double headRound(const QUrl& url, int count)
{
    // Cleared for the same reason as in transactionRound. Building the header list below is not
    // timed either.
    CookieStore::instance().clearAll();
    VqNet::UrlResponse head;
    head.url = url;
    head.statusCode = 200;
    head.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/plain")));
    // The names differ (c0=0, c1=1, ...), so no field repeats an earlier cookie. A count of 25000
    // gives 25001 headers with the Content-Type.
    for (int i = 0; i < count; ++i)
        head.headers.append(qMakePair(QByteArray("Set-Cookie"), "c" + QByteArray::number(i) + "=" + QByteArray::number(i)));
    Observer observer;
    auto* transaction = new VqNet::HttpTransaction(ResourceRequest(url), &observer);
    // A C-style cast may reach an inaccessible base and still adjusts the pointer as static_cast
    // would, which needs the complete class type; reinterpret_cast would leave the pointer
    // unadjusted.
    auto* client = (VqNet::IUrlConnectionClient*)transaction; // a private base
    const auto start = std::chrono::steady_clock::now();
    // The transaction was never started, so there is no connection to pass. No events are served
    // before the clock is read, so the figure covers only what this call does before it returns.
    client->didReceiveResponse(nullptr, head);
    const double took = seconds(start);
    transaction->release();
    return took;
}

// Empty pieces are skipped and a piece that is not a number becomes 0: "1000,,x" gives 1000 and 0.
// An empty text gives an empty list, and that table then prints no rows.
std::vector<int> parseCounts(const char* text)
{
    std::vector<int> counts;
    for (const QString& piece : QString::fromLatin1(text).split(QLatin1Char(','), Qt::SkipEmptyParts))
        counts.push_back(piece.toInt());
    return counts;
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Both default lists double at each step, which is what lets the growth column be read as
    // growth per doubling. With other lists it is just the ratio of neighbouring rows.
    std::vector<int> counts = { 1000, 2000, 4000 };
    std::vector<int> heads = { 25000, 50000, 100000, 200000 };
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--counts=", 9) == 0)
            counts = parseCounts(argv[i] + 9);
        else if (std::strncmp(argv[i], "--heads=", 8) == 0)
            heads = parseCounts(argv[i] + 8);
        else if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
    }
    // Declared before the peer, whose request log lies in this folder, so the folder object
    // outlives the peer. The data root is set before the rounds first touch the cookie store.
    testsupport::TempDir root;
    setDataRoot(QString::fromStdString(root.path()));
    testsupport::HttpPeer peer;
    if (!peer.start(root.file("requests.jsonl"))) {
        std::fprintf(stderr, "peer: %s\n", peer.error().c_str());
        return 1;
    }
    std::printf("%8s %12s %12s %10s %10s\n", "fields", "connection", "transaction", "growth", "growth");
    double lastBare = 0, lastWhole = 0;
    // The lambda works on main's locals by reference, so it relies on performSync returning only
    // after it has ended. The rounds and the event loops they serve all run inside this one call.
    WebCoreWorkerThread::globalWebCoreThread()->performSync([&] {
        for (int count : counts) {
            const QUrl url(QString::fromStdString(peer.url("/manycookies?n=" + std::to_string(count))));
            std::vector<double> bare, whole;
            // The two kinds of round alternate, so a slow spell of the machine falls on both
            // columns rather than on one.
            for (int r = 0; r < rounds; ++r) {
                bare.push_back(bareRound(url));
                whole.push_back(transactionRound(url));
            }
            const double b = median(bare), w = median(whole);
            // The first row has nothing before it and prints 0.00. After that, a median of 0.010 s
            // followed by 0.021 s prints 2.10.
            std::printf("%8d %11.3fs %11.3fs %10.2f %10.2f\n", count, b, w, lastBare ? b / lastBare : 0.0,
                lastWhole ? w / lastWhole : 0.0);
            std::fflush(stdout);
            lastBare = b;
            lastWhole = w;
        }
        std::printf("\n%8s %12s %10s\n", "fields", "head alone", "growth");
        double lastHead = 0;
        // Carries no count, because headRound builds the fields itself and takes the number as an
        // argument.
        const QUrl url(QString::fromStdString(peer.url("/manycookies")));
        for (int count : heads) {
            std::vector<double> head;
            for (int r = 0; r < rounds; ++r)
                head.push_back(headRound(url, count));
            const double h = median(head);
            std::printf("%8d %11.3fs %10.2f\n", count, h, lastHead ? h / lastHead : 0.0);
            std::fflush(stdout);
            lastHead = h;
        }
        // Done inside the lambda, on the thread that used the store, and before main resets the
        // data root and the temporary folder goes.
        CookieStore::releaseStore();
    });
    peer.stop();
    setDataRoot(QString());
    return 0;
}
