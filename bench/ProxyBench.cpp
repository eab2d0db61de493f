// The compression proxy against direct loads, in one run: each page of the
// corpus (tests/fixtures/proxy/corpus/: six text pages, a page with style
// sheets, scripts and pictures) is loaded in an engine page directly from the
// loopback origin and through the loopback proxy peer (LZMA sections), in
// interleaved rounds. Wire bytes are the bodies the HTTP transactions
// received (the traffic counters); times run from load() to loadFinished.
//
//   bench_proxy [--rounds=N]
//
// Prints per page the median time and the bytes of each road, and the
// proxy/direct ratios of the text pages, of the whole corpus and of the times.
#include "engine/page/WebPageVq.h"
#include "foundation/files/AppFolders.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "proxy/job/ProxyState.h"
#include "proxy/media/MediaIdCache.h"
#include "proxy/media/MemoryStore.h"
#include "proxy/route/ProxyRoute.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include "bench/Median.h"
#include "bench/TimedLoad.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QWebFrame>
#include <QWebSettings>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Road {
    std::vector<double> ms;
    double kilobytes = 0; // of the last round (the same every round)
    bool ok = true;
};

// Body kilobytes received so far by every HTTP transaction.
double receivedKilobytes()
{
    return CSettingManager::existingInstance()->traffic().value(0);
}

// One load in a fresh engine page on the engine thread: its time and bytes.
void loadOnce(const QUrl& url, Road& road)
{
    WebCoreWorkerThread::globalWebCoreThread()->performSync([&] {
        QWebSettings::clearMemoryCaches();
        Proxy::MemoryStore::shared().clear();
        Proxy::MediaIdCache::shared().clear();
        auto page = std::make_unique<WebPageVq>();
        page->setViewportSize(QSize(768, 1024));
        const double before = receivedKilobytes();
        const bench::TimedLoad load = bench::loadAndWait(*page, url);
        road.ms.push_back(load.ms);
        // Connections still bringing pushed records end before the count.
        QTimer settle;
        settle.setSingleShot(true);
        settle.start(200);
        while (settle.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        road.kilobytes = receivedKilobytes() - before;
        road.ok = road.ok && load.ok;
    });
}

void setProxyMode(bool on)
{
    CSettingManager::instance()->setValue(44, on ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    if (const char* reps = std::getenv("BENCH_REPS"))
        rounds = std::max(1, std::atoi(reps));
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--rounds=", 0) == 0)
            rounds = std::max(1, std::atoi(a.c_str() + 9));
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto root = std::make_unique<testsupport::TempDir>();
    auto logs = std::make_unique<testsupport::TempDir>();
    setDataRoot(QString::fromStdString(root->path()));

    testsupport::HttpPeer origin;
    testsupport::PeerProcess proxy;
    if (!origin.start(logs->path() + "/origin.log")) {
        std::fprintf(stderr, "origin peer: %s\n", origin.error().c_str());
        return 1;
    }
    {
        QFile script(QString::fromStdString(logs->path() + "/script.json"));
        script.open(QIODevice::WriteOnly);
        script.write(R"({"codec": "lzma"})");
    }
    if (!proxy.start("proxy_peer.py", {"--script", logs->path() + "/script.json"})) {
        std::fprintf(stderr, "proxy peer: %s\n", proxy.error().c_str());
        return 1;
    }
    CSettingManager* settings = CSettingManager::instance();
    const QString address = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
    settings->updateNetwork([&](NetworkSettings& n) { n.VqproxyAddr = address; });
    WebCoreWorkerThread::globalWebCoreThread()->performSync([] { installProxyRoute(); });

    const std::vector<std::string> pages = {"text1.html", "text2.html", "text3.html", "text4.html", "text5.html", "text6.html", "site.html"};
    std::vector<Road> direct(pages.size()), proxied(pages.size());
    for (int round = 0; round < rounds; ++round) {
        for (size_t p = 0; p < pages.size(); ++p) {
            const QUrl url(QString::fromStdString(origin.url("/proxy/corpus/" + pages[p])));
            // Alternating which road goes first in a round.
            for (int leg = 0; leg < 2; ++leg) {
                const bool viaProxy = (leg == 0) == (round % 2 == 0);
                setProxyMode(viaProxy);
                loadOnce(url, viaProxy ? proxied[p] : direct[p]);
            }
        }
    }

    std::printf("%-12s %10s %10s %10s %10s\n", "page", "direct ms", "proxy ms", "direct KB", "proxy KB");
    double textDirect = 0, textProxy = 0, allDirect = 0, allProxy = 0, msDirect = 0, msProxy = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        const double d = median(direct[p].ms), x = median(proxied[p].ms);
        std::printf("%-12s %10.1f %10.1f %10.1f %10.1f%s\n", pages[p].c_str(), d, x, direct[p].kilobytes, proxied[p].kilobytes,
            direct[p].ok && proxied[p].ok ? "" : "  (a load failed)");
        if (pages[p].rfind("text", 0) == 0) {
            textDirect += direct[p].kilobytes;
            textProxy += proxied[p].kilobytes;
        }
        allDirect += direct[p].kilobytes;
        allProxy += proxied[p].kilobytes;
        msDirect += d;
        msProxy += x;
    }
    std::printf("proxy/direct bytes, text pages: %.3f (target <= 0.42)\n", textProxy / textDirect);
    std::printf("proxy/direct bytes, whole corpus: %.3f (target <= 0.5)\n", allProxy / allDirect);
    std::printf("proxy/direct time, sum of medians: %.2f (target <= 3)\n", msProxy / msDirect);
    std::fflush(stdout);
    WebCoreWorkerThread::globalWebCoreThread()->stop();
    std::_Exit(0); // no static teardown under the engine's late-loaded plug-ins
}
