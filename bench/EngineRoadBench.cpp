// The engine road side by side in one run: the main->engine->main round trip
// split into its legs, large local <pre> documents and documentation pages
// (file:// and a loopback HTTP server) through WebPageVq against a stock
// QWebPage. Every figure is the median over interleaved rounds.
//
//   bench_engine_road [--rounds=N] [--only=roundtrip,mime,pre,docs] [--pages=N] [--whole-contents]
//
// --benchmark_* flags (scripts/bench passes them) are ignored; BENCH_REPS,
// when set, gives the number of rounds.
#include "engine/page/WebPageVq.h"
#include "foundation/device/SystemDevice.h"
#include "foundation/files/AppFolders.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "net/transaction/MimeTypeLookup.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include "bench/TimedLoad.h"
#include "bench/LargePages.h"
#include "bench/MachineLoad.h"
#include "bench/Median.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QWebFrame>
#include <QWebSettings>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock never jumps back, and both threads read the same one, so stamps taken on
// different threads can be subtracted. A double holds whole nanoseconds exactly up to 2^53, about
// 104 days from the clock's epoch.
double nowNs()
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

// Filled by main from BENCH_REPS and the arguments. main keeps rounds and pages at 1 or more, and
// the benchmarks rely on that when they take medians and minima of their samples.
struct Options {
    int rounds = 5;
    int pages = 40;
    std::string only = "roundtrip,mime,pre,docs";
    // The viewport follows the contents, as the shell's engine pages have it.
    bool wholeContents = false;
    // A plain substring search is enough because none of the four part names is contained in
    // another. An empty list matches nothing, so no part runs.
    bool wants(const char* part) const { return only.find(part) != std::string::npos; }
};

// ---- round trip -----------------------------------------------------------

// Stamps of one synchronous command, written by the engine thread.
struct Stamps {
    // Both are steady clock nanoseconds from nowNs(). The sender reads them only after sendSync
    // has returned.
    double runStart = 0;
    double runEnd = 0;
};

// Counts the fire-and-forget records that have run. It is not reset between batches:
// benchRoundTrip compares it with the value it read before the batch.
std::atomic<long> s_posts { 0 };

// Serves both kinds of record under one type and tells them apart by the payload: a synchronous
// record carries Stamps to fill in, a posted one carries nothing and is only counted.
int stampRun(EngineCommand& record)
{
    auto* stamps = record.payloadAs<Stamps>();
    if (!stamps) {
        s_posts.fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
    // Nothing lies between the two stamps, so the "command runs" figure is about the price of one
    // clock read and shows how fine the other legs can be resolved.
    stamps->runStart = nowNs();
    stamps->runEnd = nowNs();
    return 1;
}

// registerType is given the address of this entry, so it has to outlive the engine's use of it;
// namespace scope sees to that.
const EngineCommandEntry stampEntry { "bench stamp", false, false, stampRun };

// The floor of a cross-thread wake on this machine: two plain threads that
// hand a token back and forth through a mutex and a condition variable.
class PingPong {
public:
    PingPong()
        : m_thread([this] { serve(); })
    {
    }
    ~PingPong()
    {
        {
            // The flag is set under the mutex so that it cannot change between serve's test of its
            // condition and its falling asleep. Otherwise the notification could be lost and the
            // join would hang.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cond.notify_all();
        m_thread.join();
    }
    // For one caller at a time, since a single flag carries both the question and the answer: true
    // is the question, false again is the answer.
    void roundTrip()
    {
        // The lock is held from setting m_ask until wait releases it, so the other thread can
        // answer only once this one is waiting.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ask = true;
        m_cond.notify_all();
        m_cond.wait(lock, [this] { return !m_ask; });
    }

private:
    // Holds the mutex except while waiting. A question asked before this thread first gets here is
    // not lost, because the wait tests m_ask before it sleeps.
    void serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (true) {
            m_cond.wait(lock, [this] { return m_ask || m_stop; });
            if (m_stop)
                return;
            m_ask = false;
            // Both directions share one condition variable. That works because each side waits
            // with its own predicate and goes back to sleep if the wake was not meant for it.
            m_cond.notify_all();
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_cond;
    bool m_ask = false;
    bool m_stop = false;
    // Declared last on purpose: members are built in order of declaration, and the thread starts
    // serve() at once, which uses the mutex, the condition variable and both flags.
    std::thread m_thread;
};

// The floor of a cross-thread hand-over: two threads that spin on one atomic
// token, neither ever sleeping. No round trip through a queue can beat it.
class SpinPingPong {
public:
    SpinPingPong()
        : m_thread([this] { serve(); })
    {
    }
    ~SpinPingPong()
    {
        // This store cannot be overwritten by a late kIdle: serve writes kIdle only after it has
        // seen kAsk, and roundTrip returns only when that write has arrived.
        m_token.store(kStop, std::memory_order_release);
        m_thread.join();
    }
    void roundTrip()
    {
        m_token.store(kAsk, std::memory_order_release);
        // Spins until serve has replaced kAsk with kIdle. Like PingPong, this takes one caller at
        // a time.
        while (m_token.load(std::memory_order_acquire) == kAsk) { }
    }

private:
    static constexpr int kIdle = 0, kAsk = 1, kStop = 2;
    void serve()
    {
        // This loop keeps a core busy even when nobody asks, so an object of this class should
        // live only as long as its own measurement.
        while (true) {
            const int token = m_token.load(std::memory_order_acquire);
            if (token == kStop)
                return;
            if (token == kAsk)
                m_token.store(kIdle, std::memory_order_release);
        }
    }
    std::atomic<int> m_token { kIdle };
    // Declared after the token, because serve() reads the token as soon as the thread starts.
    std::thread m_thread;
};

// Each round runs five blocks one after another: back-to-back trips, isolated trips, the spinning
// floor, the sleeping floor and posted batches. Samples of all rounds are pooled before the
// median, so 5 rounds give 20000 back-to-back trips, 2500 isolated ones and 100 batch averages.
void benchRoundTrip(const Options& options)
{
    // Ties type number 2 to stampRun. It has to come before the first record, as all records below
    // carry that number.
    EngineCommandTable::registerType(2, &stampEntry);
    EngineCommandQueue& queue = EngineCommandQueue::instance();
    // May live through all rounds, unlike the spinning pair: between its measurements its thread
    // sleeps in the condition variable and takes no core.
    PingPong sleeping;
    constexpr int kPerRound = 4000;
    constexpr int kPostBatch = 1000;
    std::vector<double> sync, toEngine, run, toSender, posts, floorTimes, sleepingTimes, cold, coldToEngine, coldToSender;
    for (int round = 0; round < options.rounds; ++round) {
        for (int i = 0; i < kPerRound; ++i) {
            Stamps stamps;
            auto* record = new EngineCommand;
            record->type = 2;
            // The command writes into this stack object, so stamps must stay alive until sendSync
            // has returned.
            record->payload = Payload::borrow(stamps);
            const double sent = nowNs();
            queue.sendSync(record);
            const double back = nowNs();
            // The three legs add up to the whole for one trip. With sent at 1000, runStart at
            // 3000, runEnd at 3050 and back at 5000, the legs are 2000, 50 and 1950 and the trip
            // is 4000. Their medians, taken one by one, need not add up.
            sync.push_back(back - sent);
            toEngine.push_back(stamps.runStart - sent);
            run.push_back(stamps.runEnd - stamps.runStart);
            toSender.push_back(back - stamps.runEnd);

        }
        // Isolated round trips: the sender works 200 us between two, longer
        // than the engine stays awake after one, so every one wakes it.
        for (int i = 0; i < kPerRound / 8; ++i) {
            // A busy wait and not a sleep, so that the sender itself is awake when it sends. The
            // 500 trips of a round spend at least 100 ms here.
            const double until = nowNs() + 200000;
            while (nowNs() < until) { }
            Stamps stamps;
            auto* record = new EngineCommand;
            record->type = 2;
            record->payload = Payload::borrow(stamps);
            const double sent = nowNs();
            queue.sendSync(record);
            const double back = nowNs();
            cold.push_back(back - sent);
            coldToEngine.push_back(stamps.runStart - sent);
            coldToSender.push_back(back - stamps.runEnd);
        }
        // The floors in their own block: their threads would otherwise
        // compete for the cores with the two threads measured above.
        {
            // The end of this block joins the spinning thread, which frees its core before the
            // next measurements start.
            SpinPingPong floor;
            for (int i = 0; i < kPerRound; ++i) {
                const double f0 = nowNs();
                floor.roundTrip();
                floorTimes.push_back(nowNs() - f0);
            }
        }
        for (int i = 0; i < kPerRound / 8; ++i) {
            const double f0 = nowNs();
            sleeping.roundTrip();
            sleepingTimes.push_back(nowNs() - f0);
        }
        for (int b = 0; b < 20; ++b) {
            // Exact as a starting point, because the drain loop below has let the batch before it
            // run to its end.
            const long before = s_posts.load();
            const double p0 = nowNs();
            for (int i = 0; i < kPostBatch; ++i) {
                auto* record = new EngineCommand;
                // No payload is set, which is what makes stampRun count the record and not stamp
                // it.
                record->type = 2;
                queue.post(record);
            }
            // One sample is the average over 1000 posts, the allocation of each record included.
            // This keeps the two clock reads from weighing on so short an operation.
            posts.push_back((nowNs() - p0) / kPostBatch);
            // Drain before the next batch, outside the timed part.
            while (s_posts.load() - before < kPostBatch)
                std::this_thread::yield();
        }
    }
    // Samples are in nanoseconds; the division by 1000 gives the microseconds that are printed.
    const double s = median(sync) / 1000, f = median(floorTimes) / 1000;
    std::printf("round trip (us)\n");
    std::printf("  sync round trip          %8.2f   (median of %zu, back to back)\n", s, sync.size());
    std::printf("    post -> engine runs    %8.2f\n", median(toEngine) / 1000);
    std::printf("    command runs           %8.2f\n", median(run) / 1000);
    std::printf("    answer -> sender wakes %8.2f\n", median(toSender) / 1000);
    std::printf("  isolated sync round trip %8.2f   (median of %zu, the engine asleep before each)\n", median(cold) / 1000, cold.size());
    std::printf("    post -> engine runs    %8.2f\n", median(coldToEngine) / 1000);
    std::printf("    answer -> sender wakes %8.2f\n", median(coldToSender) / 1000);
    std::printf("  ping-pong floor          %8.2f   (two spinning threads, one atomic; sync / floor %.2fx)\n", f, f > 0 ? s / f : 0.0);
    std::printf("  sleeping ping-pong       %8.2f   (mutex and condition variable, each side sleeps; against the isolated trip)\n",
        median(sleepingTimes) / 1000);
    std::printf("  fire-and-forget post     %8.2f   (median of %zu batches of %d)\n", median(posts) / 1000, posts.size(), kPostBatch);
    std::fflush(stdout);
}

// ---- per-load costs --------------------------------------------------------

void benchMime(const Options& options)
{
    // The calls take the five paths in turn, so 2000 calls ask for each path 400 times, and both
    // methods get the same mix.
    const QStringList paths { QStringLiteral("/usr/share/doc/python3.11/html/library/os.html"), QStringLiteral("/srv/site/style/pydoctheme.css"),
        QStringLiteral("/srv/site/_static/jquery.js"), QStringLiteral("/srv/site/img/logo.png"), QStringLiteral("/srv/notes/readme.txt") };
    constexpr int kCalls = 2000;
    std::vector<double> database, lookup;
    for (int round = 0; round < options.rounds; ++round) {
        double t0 = nowNs();
        for (int i = 0; i < kCalls; ++i)
            QMimeDatabase().mimeTypeForFile(paths[i % paths.size()], QMimeDatabase::MatchExtension).name();
        // Stores the average nanoseconds of one call in this round; the median is then taken over
        // the rounds.
        database.push_back((nowNs() - t0) / kCalls);
        t0 = nowNs();
        for (int i = 0; i < kCalls; ++i)
            MimeTypeLookup::forPath(paths[i % paths.size()]);
        lookup.push_back((nowNs() - t0) / kCalls);
    }
    const double d = median(database) / 1000, l = median(lookup) / 1000;
    std::printf("MIME type of a file's extension (median of %d rounds of %d calls, us a call)\n", options.rounds, kCalls);
    std::printf("  database asked each time %8.2f   lookup %8.3f   (%.0fx less)\n", d, l, l > 0 ? d / l : 0.0);
    std::fflush(stdout);
}

// ---- page loads -----------------------------------------------------------

quint64 checksum(const QImage& image)
{
    // One running value goes through all rows, and each byte is mixed in before the
    // multiplication, so the order of the bytes counts as well as their values. The result is only
    // compared for equality.
    quint64 h = 1469598103934665603ull;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        // bytesPerLine counts padding too, but a row of the 32-bit images passed here has none: it
        // is exactly four bytes per pixel.
        for (int x = 0; x < image.bytesPerLine(); ++x)
            h = (h ^ line[x]) * 1099511628211ull;
    }
    return h;
}

// What loadOnce reports. paint stays 0 when no picture was asked for or the load did not finish.
struct LoadResult {
    double ms = 0;
    bool ok = false;
    quint64 paint = 0;
};

// Loads one address in a fresh page on the engine thread (the caller is
// there): the time from load() to loadFinished, then the paint of the whole
// contents (at most 16384 pixels high) as a checksum.
bool s_wholeContents = false;

LoadResult loadOnce(bool ours, const QUrl& url, bool paint)
{
    // Drops what earlier loads left in WebKit's memory caches, so that the side loading an address
    // second does not profit from the first.
    QWebSettings::clearMemoryCaches();
    std::unique_ptr<QWebPage> page(ours ? new WebPageVq : new QWebPage);
    if (!ours) {
        // One stock manager for every stock page, as ours is one network stack
        // for all pages: both sides keep their connections from page to page.
        static QNetworkAccessManager* stock = new QNetworkAccessManager;
        // The manager is created at the first stock load, hence on the engine thread. The page
        // does not take ownership of it, so it survives the page that is deleted on return.
        page->setNetworkAccessManager(stock);
    }
    page->setViewportSize(QSize(1024, 768));
    if (s_wholeContents) {
        // Fixes the size used for layout, so that the viewport can grow with the contents without
        // the growth changing the layout in turn.
        page->setPreferredContentsSize(QSize(1024, 768));
        QWebPage* p = page.get();
        // Capturing the bare pointer is enough: the frame that sends the signal belongs to the
        // page, so the connection ends with it.
        QObject::connect(p->mainFrame(), &QWebFrame::contentsSizeChanged, [p](const QSize& size) { p->setViewportSize(size); });
    }
    LoadResult result;
    const bench::TimedLoad load = bench::loadAndWait(*page, url);
    const bool finished = load.finished;
    result.ok = load.ok;
    // The time is taken over before the settling and painting below, so neither is part of it.
    result.ms = load.ms;
    if (paint && finished) {
        // Late work of the page (fonts, images, scripts after the load) settles first.
        QTimer settle;
        settle.setSingleShot(true);
        settle.start(300);
        // Waits in the event loop and not in a sleep, as the page's late work needs events to be
        // processed. The timer's own event ends the last wait, so a quiet page cannot block it.
        while (settle.isActive())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Read only after the settling, since late fonts or images can still change the size.
        QSize size = page->mainFrame()->contentsSize();
        // A page 40000 pixels high is cut to 16384. At a width of 1024 the image then takes 64 MiB
        // at most.
        size.setHeight(std::min(size.height(), 16384));
        size.setWidth(std::max(size.width(), 1));
        page->setViewportSize(size);
        QImage image(size, QImage::Format_ARGB32);
        // A new QImage holds uninitialised memory. Without the fill, pixels the page leaves
        // unpainted would make the checksum differ at random.
        image.fill(Qt::white);
        QPainter painter(&image);
        page->mainFrame()->render(&painter);
        painter.end();
        result.paint = checksum(image);
    }
    return result;
}

// A fresh settings manager over the app's bundled defaults, with the file
// delivery budget replaced (0: one piece a turn; below 0: the bundle's).
void useBudget(int ms)
{
    // The order matters: the old manager goes first, then the file is rewritten, and only then
    // does instance() build a manager over the new text.
    CSettingManager::destroyInstance();
    QFile bundled(QStringLiteral(BRISENDA_BINARY_DIR "/app/res/Brisenda/setting/defsetting.ini"));
    QByteArray defaults = bundled.open(QIODevice::ReadOnly) ? bundled.readAll() : QByteArray("[Engine]\n");
    // The pattern stops before a carriage return or line feed, so the line ending stays as it was.
    // With ms at 0 the line becomes FileDeliveryBudgetMs=0; with -1 the text is written unchanged.
    static const QRegularExpression budget(QStringLiteral("FileDeliveryBudgetMs=[^\r\n]*"));
    QString text = QString::fromUtf8(defaults);
    if (ms >= 0)
        text.replace(budget, QStringLiteral("FileDeliveryBudgetMs=") + QString::number(ms));
    QDir().mkpath(settingDirectory());
    // The file name is appended directly, so settingDirectory() has to end with a separator.
    QFile ini(settingDirectory() + QStringLiteral("defsetting.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(text.toUtf8());
    ini.close();
    CSettingManager::instance();
}

// Times three variants of each document in turn, then compares the paint of ours and stock once.
// Settings are changed on the main thread between loads, and the loads themselves run on the
// engine thread through performSync.
void benchPre(const Options& options, const testsupport::TempDir& dir)
{
    std::printf("large local pages over file:// (median of %d rounds, ms; ours at the bundle's budget\n"
                "and at budget 0, one 256 KiB piece a turn)\n", options.rounds);
    for (const benchpages::Page& page : benchpages::kLargePages) {
        const QString path = benchpages::make(QString::fromStdString(dir.path()), page);
        if (path.isEmpty()) {
            std::printf("  %-17s not made (python3.11-doc missing?)\n", page.label);
            continue;
        }
        const QUrl url = QUrl::fromLocalFile(path);
        // 0: ours at 8 ms, 1: ours at 0 ms, 2: stock; the order turns each round.
        std::vector<double> times[3];
        bool ok = true, same = true;
        for (int round = 0; round < options.rounds; ++round) {
            for (int k = 0; k < 3; ++k) {
                // Round 0 runs 0, 1, 2, round 1 runs 1, 2, 0 and round 2 runs 2, 0, 1, so no
                // variant always follows the same state of the machine.
                const int variant = (round + k) % 3;
                if (variant < 2)
                    useBudget(variant == 0 ? -1 : 0);
                WebCoreWorkerThread::globalWebCoreThread()->performSync([&] {
                    const LoadResult r = loadOnce(variant < 2, url, false);
                    ok = ok && r.ok;
                    times[variant].push_back(r.ms);
                });
            }
        }
        // The last round may have left budget 0 behind; the paint comparison and the next document
        // start from the bundle's value.
        useBudget(-1);
        WebCoreWorkerThread::globalWebCoreThread()->performSync([&] {
            // Separate loads outside the timed rounds, because painting adds a 300 ms wait to
            // each.
            same = loadOnce(true, url, true).paint == loadOnce(false, url, true).paint;
        });
        const double o = median(times[0]), z = median(times[1]), s = median(times[2]);
        std::printf("  %-17s ours %8.1f  stock %8.1f  ratio %.2fx   ours at budget 0 %8.1f (%.2fx)   ours min %.1f max %.1f%s%s\n", page.label,
            o, s, s > 0 ? o / s : 0.0, z, s > 0 ? z / s : 0.0, *std::min_element(times[0].begin(), times[0].end()),
            *std::max_element(times[0].begin(), times[0].end()), ok ? "" : "  LOAD FAILED", same ? "  paint identical" : "  PAINT DIFFERS");
        std::fflush(stdout);
    }
    CSettingManager::destroyInstance();
}

void benchDocs(const Options& options)
{
    const QString root = QStringLiteral("/usr/share/doc/python3.11/html");
    // Sorted by name, so that the cut below picks the same pages in each run on the same
    // documentation.
    QStringList pages = QDir(root + QStringLiteral("/library")).entryList({ QStringLiteral("*.html") }, QDir::Files, QDir::Name);
    if (pages.isEmpty()) {
        std::printf("documentation pages: %s/library not found (package python3.11-doc); skipped\n", qPrintable(root));
        return;
    }
    // mid() stops at the end of the list, so asking for more pages than there are takes them all.
    pages = pages.mid(0, options.pages);
    testsupport::HttpPeer peer;
    // The server runs on any core, not on the ones the measured threads are
    // pinned to: the child takes the affinity of the thread that starts it.
    cpu_set_t pinned, any;
    // Keeps the mask of the calling thread (0 means itself) so that it can be put back once the
    // server has been started.
    sched_getaffinity(0, sizeof pinned, &pinned);
    CPU_ZERO(&any);
    for (unsigned c = 0; c < std::thread::hardware_concurrency() && c < CPU_SETSIZE; ++c)
        CPU_SET(c, &any);
    sched_setaffinity(0, sizeof any, &any);
    // Served in one write per response (bench/peers/bench_files.py).
    ::setenv("PYTHONPATH", BRISENDA_SOURCE_DIR "/bench/peers", 1);
    const bool served = peer.start(std::string(), root.toStdString(), { "--with", "bench_files" });
    // Comes before the test of served, so the main thread gets its own mask back whether or not
    // the server started.
    sched_setaffinity(0, sizeof pinned, &pinned);
    if (!served)
        std::printf("documentation pages: no loopback server (%s); file:// only\n", peer.error().c_str());

    for (int transport = 0; transport < (served ? 2 : 1); ++transport) {
        auto urlOf = [&](const QString& name) {
            return transport == 0 ? QUrl::fromLocalFile(root + QStringLiteral("/library/") + name)
                                  : QUrl(QString::fromStdString(peer.url("/library/")) + name);
        };
        std::vector<double> ours, stock;
        int identical = 0, failed = 0;
        QStringList differing;
        // All loads of one transport run inside a single performSync, so no hand-over between
        // threads falls between two loads.
        WebCoreWorkerThread::globalWebCoreThread()->performSync([&] {
            // A first pass warms the fonts and the disk for both sides alike.
            for (const QString& name : pages) {
                loadOnce(true, urlOf(name), false);
                loadOnce(false, urlOf(name), false);
            }
            for (int round = 0; round < options.rounds; ++round) {
                // The totals of this round over all pages. Each side thus gives one sample a
                // round, and long pages weigh more than short ones.
                double o = 0, s = 0;
                for (int i = 0; i < pages.size(); ++i) {
                    for (int side = 0; side < 2; ++side) {
                        // Alternates who goes first by page and by round. In round 0 page 0 starts
                        // with ours and page 1 with stock; in round 1 it is the other way round.
                        // Each side still loads each page once a round.
                        const bool oursNow = (round + i + side) % 2 == 0;
                        const LoadResult r = loadOnce(oursNow, urlOf(pages[i]), false);
                        // Counts timed loads only, of both sides together. A failed load still
                        // adds its time to the total, which is why the printed line carries a
                        // mark.
                        failed += r.ok ? 0 : 1;
                        (oursNow ? o : s) += r.ms;
                    }
                }
                ours.push_back(o);
                stock.push_back(s);
            }
            for (const QString& name : pages) {
                // Paint is compared once per page after all timing is done, so the settling waits
                // do not touch the totals.
                const LoadResult a = loadOnce(true, urlOf(name), true);
                const LoadResult b = loadOnce(false, urlOf(name), true);
                if (a.paint == b.paint)
                    ++identical;
                else
                    differing << name;
            }
        });
        const double o = median(ours), s = median(stock);
        std::printf("%d documentation pages over %s (median total of %d rounds, ms)\n", int(pages.size()),
            transport == 0 ? "file://" : "loopback HTTP", options.rounds);
        std::printf("  ours %9.1f  stock %9.1f  ratio %.3fx  paint identical %d/%d%s\n", o, s, s > 0 ? o / s : 0.0, identical,
            int(pages.size()), failed ? "  SOME LOADS FAILED" : "");
        if (!differing.isEmpty())
            std::printf("  paint differs: %s\n", qPrintable(differing.join(QStringLiteral(", "))));
        std::fflush(stdout);
    }
}

} // namespace

// Sets up a private data root, the bundle path and the settings, in that order, before the engine
// thread is first asked for. The parts then run one after another, with the machine's load printed
// between them.
int main(int argc, char** argv)
{
    Options options;
    // Read before the arguments, so --rounds wins over BENCH_REPS. Text that is not a number gives
    // 0 from atoi and is raised to 1.
    if (const char* reps = std::getenv("BENCH_REPS"))
        options.rounds = std::max(1, std::atoi(reps));
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--rounds=", 0) == 0)
            options.rounds = std::max(1, std::atoi(a.c_str() + 9));
        else if (a.rfind("--pages=", 0) == 0)
            options.pages = std::max(1, std::atoi(a.c_str() + 8));
        else if (a.rfind("--only=", 0) == 0)
            options.only = a.substr(7);
        else if (a == "--whole-contents")
            s_wholeContents = options.wholeContents = true;
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Held by pointer so that it can be destroyed by hand at the end: std::_Exit runs no
    // destructors, and a plain local would be left behind.
    auto root = std::make_unique<testsupport::TempDir>();
    setDataRoot(QString::fromStdString(root->path()));
    SystemDevice::instance().setBundlePath(QStringLiteral(BRISENDA_BINARY_DIR "/app"));
    // Writes the bundle's defaults under the new data root, so it has to follow setDataRoot.
    useBudget(-1);
    WebCoreWorkerThread::globalWebCoreThread();

    printLoad("at start");
    if (options.wants("roundtrip")) {
        benchRoundTrip(options);
        printLoad("after the round trips");
    }
    if (options.wants("mime"))
        benchMime(options);
    if (options.wants("pre")) {
        benchPre(options, *root);
        printLoad("after the documents");
    }
    if (options.wants("docs")) {
        benchDocs(options);
        printLoad("after the pages");
    }

    // The engine thread is stopped before the data root goes, so that it does not work on a folder
    // being removed.
    WebCoreWorkerThread::globalWebCoreThread()->stop();
    root.reset();
    // std::_Exit is not bound to flush stdio buffers, so output still waiting could be lost
    // without this.
    std::fflush(stdout);
    std::_Exit(0); // no static teardown under the engine's late-loaded plug-ins
}
