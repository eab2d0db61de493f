// Whole-process benchmark of the download engine: 1 GiB from the loopback
// file server (peers/bench_download_peer.py: keep-alive, sendfile) over five
// connections into a file, at the default part size
// (102,400 bytes) and at 1 MiB parts, three runs interleaved with curl
// fetching the same address over one connection as one whole-file request;
// prints MB/s of each, in total and from the first
// byte, the ratios of the medians against curl, this process's peak RSS, and
// whether every file equals the one served. The task waits its start delay (1 s) before its
// first connection and again before it opens the others: both waits are in
// the total and are printed on their own line.
#include "downloads/engine/DownloadManager.h"
#include "downloads/engine/DownloadTask.h"
#include "downloads/engine/DownloadTaskQueue.h"
#include "foundation/device/SystemDevice.h"
#include "foundation/files/AppFolders.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "net/http/NetworkAdapterVq.h"
#include "platform/core/RunLoop.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include "bench/Median.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// The size served; BENCH_SIZE (bytes, whole MiB) makes it smaller, for a
// profiler that runs the program many times slower.
int64_t kSize = 1024LL * 1024 * 1024;

class Recorder : public IDownloadListener {
public:
    void onTaskProgress(DownloadTask*, int) override { }
    void onTaskEvent(DownloadTask* task, int code) override
    {
        if (code == 3)
            proposed = task;
    }
    DownloadTask* proposed = nullptr;
};

// CPU seconds (user and system) so far of this process or of its waited-for children.
double cpuSeconds(int who)
{
    rusage usage {};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// 1 GiB in which every 8-byte word holds its own offset (mixed), so a part
// written at another offset never matches.
bool writeSource(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    std::vector<uint64_t> block((1 << 20) / sizeof(uint64_t));
    for (int64_t at = 0; at < kSize; at += 1 << 20) {
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = (uint64_t(at) + i * 8) * 0x9E3779B97F4A7C15ULL;
        if (f.write(reinterpret_cast<const char*>(block.data()), 1 << 20) != 1 << 20)
            return false;
    }
    return true;
}

bool sameFiles(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    while (!fa.atEnd()) {
        if (fa.read(1 << 20) != fb.read(1 << 20))
            return false;
    }
    return true;
}

struct OurRun {
    double total = 0;     // MB/s over the whole run, start delays included
    double fromFirst = 0; // MB/s from the first byte
    double firstByte = 0, allConnections = 0, done = 0;
    double cpu = 0;       // CPU seconds of this process (every thread) for the download
    bool ok = false;
    QString file;
};

// One download at the given part size through a fresh manager.
OurRun runOurs(const std::string& address, const QString& folder, const QString& ini, int segment)
{
    {
        QFile f(ini);
        if (f.open(QIODevice::WriteOnly)) {
            const char* threads = std::getenv("BENCH_THREADS");
            f.write(QByteArray("[Download]\nThreadNumPerTask=") + (threads ? threads : "5") + "\nSegmentSize=" + QByteArray::number(segment) + "\n");
        }
    }
    CSettingManager::instance()->readSettingsFile(ini);
    OurRun run;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    Recorder recorder;
    auto manager = std::make_unique<DownloadManager>();
    manager->addListener(&recorder);
    manager->loadTaskLists();
    manager->addTaskForResponse(QString::fromStdString(address), QString(), QString(), QString(), QString(), 0, false, QString());
    DownloadTask* task = recorder.proposed;
    task->m_fileInfo.setDirectory(folder);
    const auto start = std::chrono::steady_clock::now();
    manager->acceptTask(task, true);
    const size_t connections = size_t(std::clamp(CSettingManager::instance()->values().download.ThreadNumPerTask, 1, 5));
    platform::RunLoop::main().runUntil([&] {
        if (run.firstByte == 0 && task->downloadedBytes() > 0)
            run.firstByte = seconds(start);
        if (run.allConnections == 0 && task->threadCount() >= connections)
            run.allConnections = seconds(start);
        return task->m_queueIndex >= 3;
    }, 600);
    run.done = seconds(start);
    run.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    run.ok = task->m_queueIndex == 4;
    run.file = task->fullPath();
    run.total = kSize / run.done / 1e6;
    run.fromFirst = run.firstByte > 0 && run.done > run.firstByte ? kSize / (run.done - run.firstByte) / 1e6 : 0;
    std::printf("  ours, parts of %d bytes: %.1f MB/s, from the first byte %.1f MB/s (first byte at %.2f s, %zu connections at %.2f s, done at %.2f s; CPU %.2f s)\n",
        segment, run.total, run.fromFirst, run.firstByte, connections, run.allConnections, run.done, run.cpu);
    std::fflush(stdout);
    QFile::remove(run.file + QStringLiteral(".kept"));
    QFile::rename(run.file, run.file + QStringLiteral(".kept"));
    manager->deleteTask(task, true);
    manager.reset();
    run.file += QStringLiteral(".kept");
    return run;
}

} // namespace

int main()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (const char* size = std::getenv("BENCH_SIZE"))
        kSize = std::max<int64_t>(1, std::atoll(size) >> 20) << 20;
    testsupport::TempDir root;
    setDataRoot(QString::fromStdString(root.path()));
    SystemDevice::instance().setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
    CSettingManager::instance();
    const QString extra = QString::fromStdString(root.file("bench.ini"));
    WebCoreWorkerThread::globalWebCoreThread();
    NetworkAdapterVq::registerCommands();

    // BENCH_SOURCE: a file of the served bytes to reuse (written when missing).
    const char* sourceEnv = std::getenv("BENCH_SOURCE");
    const QString source = sourceEnv ? QString::fromLocal8Bit(sourceEnv) : QString::fromStdString(root.file("served.bin"));
    if (QFileInfo(source).size() != kSize && !writeSource(source)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(source));
        return 1;
    }
    testsupport::PeerProcess peer;
    if (!peer.start("../../bench/peers/bench_download_peer.py", { "--file", source.toStdString() })) {
        std::fprintf(stderr, "peer: %s\n", peer.error().c_str());
        return 1;
    }
    const std::string address = peer.url("/big.bin");
    // BENCH_FOLDER: where the files go (default: the temporary data root).
    const char* benchFolder = std::getenv("BENCH_FOLDER");
    const QString folder = benchFolder ? QString::fromLocal8Bit(benchFolder) : QString::fromStdString(root.path()) + QStringLiteral("dl/");
    const QString curlFile = (benchFolder ? folder + QStringLiteral("/") : QString::fromStdString(root.path())) + QStringLiteral("curl.bin");

    // BENCH_SEGMENT_SIZE replaces the larger of the two part sizes.
    const char* segmentEnv = std::getenv("BENCH_SEGMENT_SIZE");
    const int sizes[2] = { 102400, segmentEnv ? std::atoi(segmentEnv) : 1 << 20 };
    std::vector<double> total[2], fromFirst[2], firstByte[2], allConnections[2], cpu[2], theirs, theirCpu;
    bool same = true;
    // BENCH_PROFILE=SIZE: one download of ours at that part size, nothing else.
    if (const char* profile = std::getenv("BENCH_PROFILE")) {
        const OurRun r = runOurs(address, folder, extra, std::atoi(profile));
        std::printf("file %s\n", r.ok && sameFiles(r.file, source) ? "equal" : "DIFFERS");
        std::fflush(stdout);
        QFile::remove(r.file);
        peer.stop();
        std::_Exit(0);
    }
    for (int run = 0; run < 3; ++run) {
        std::printf("run %d\n", run + 1);
        // The order of the three turns each run.
        for (int k = 0; k < 3; ++k) {
            const int which = (run + k) % 3;
            if (which < 2) {
                const OurRun r = runOurs(address, folder, extra, sizes[which]);
                total[which].push_back(r.total);
                fromFirst[which].push_back(r.fromFirst);
                firstByte[which].push_back(r.firstByte);
                allConnections[which].push_back(r.allConnections);
                cpu[which].push_back(r.cpu);
                const bool match = r.ok && sameFiles(r.file, source);
                same = same && match;
                if (!match)
                    std::printf("  ours at %d: FAILED or the file DIFFERS\n", sizes[which]);
                QFile::remove(r.file);
            } else {
                QFile::remove(curlFile);
                const double curlCpuBefore = cpuSeconds(RUSAGE_CHILDREN);
                const auto curlStart = std::chrono::steady_clock::now();
                const std::string command = "curl -s -o '" + curlFile.toStdString() + "' '" + address + "'";
                const int curlResult = std::system(command.c_str());
                theirs.push_back(kSize / seconds(curlStart) / 1e6);
                theirCpu.push_back(cpuSeconds(RUSAGE_CHILDREN) - curlCpuBefore);
                same = same && curlResult == 0 && sameFiles(curlFile, source);
                std::printf("  curl: %.1f MB/s (CPU %.2f s)\n", theirs.back(), theirCpu.back());
            }
            std::fflush(stdout);
        }
    }
    QFile::remove(curlFile);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const double c = median(theirs);
    std::printf("medians of 3 interleaved runs, 1 GiB, 5 connections; curl (one connection, one request) %.1f MB/s\n", c);
    for (int i = 0; i < 2; ++i)
        std::printf("  parts of %8d bytes: total %.1f MB/s (%.2fx)  from the first byte %.1f MB/s (%.2fx)\n", sizes[i], median(total[i]),
            median(total[i]) / c, median(fromFirst[i]), median(fromFirst[i]) / c);
    std::printf("  CPU seconds for 1 GiB (every thread; on a shared machine less noisy than the rates): curl %.2f, parts of %d %.2f, parts of %d %.2f\n",
        median(theirCpu), sizes[0], median(cpu[0]), sizes[1], median(cpu[1]));
    std::printf("  fixed start delays: first byte at %.2f s, all connections at %.2f s (two 1 s waits of the task)\n", median(firstByte[0]),
        median(allConnections[0]));
    std::printf("files %s; peak RSS %.1f MiB\n", same ? "equal" : "DIFFER", usage.ru_maxrss / 1024.0);
    std::fflush(stdout);
    peer.stop();
    std::_Exit(same ? 0 : 1);
}
