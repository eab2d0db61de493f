// Whole-process benchmark of the download engine: 1 GiB from the loopback
// download peer over five connections into a file, three runs interleaved
// with curl fetching the same address; prints MB/s of each run, the ratio of
// the medians, this process's peak RSS, and whether the files match. Each run
// also says when the first byte came and when all connections ran: the task
// waits its start delay (1 s) before its first connection and again before
// it opens the others, and both waits are part of the time measured.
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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int64_t kSize = 1024LL * 1024 * 1024;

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

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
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

} // namespace

int main()
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testsupport::TempDir root;
    setDataRoot(QString::fromStdString(root.path()));
    SystemDevice::instance().setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
    CSettingManager::instance();
    const QString extra = QString::fromStdString(root.file("bench.ini"));
    {
        QFile f(extra);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // BENCH_THREADS, BENCH_SEGMENT_SIZE: connections (default 5) and
        // part size (default: the built-in 102,400).
        const char* segment = std::getenv("BENCH_SEGMENT_SIZE");
        const char* threads = std::getenv("BENCH_THREADS");
        f.write(QByteArray("[Download]\nThreadNumPerTask=") + (threads ? threads : "5") + "\nSegmentSize=" + (segment ? segment : "102400") + "\n");
    }
    CSettingManager::instance()->readSettingsFile(extra);
    WebCoreWorkerThread::globalWebCoreThread();
    NetworkAdapterVq::registerCommands();

    testsupport::HttpPeer peer;
    if (!peer.start(root.file("requests.jsonl"), {}, { "--fork", "--with", "download_behaviours" })) {
        std::fprintf(stderr, "peer: %s\n", peer.error().c_str());
        return 1;
    }
    const std::string address = peer.url("/dl/file/big.bin?size=" + std::to_string(kSize));
    // BENCH_FOLDER: where the files go (default: the temporary data root).
    const char* benchFolder = std::getenv("BENCH_FOLDER");
    const QString folder = benchFolder ? QString::fromLocal8Bit(benchFolder) : QString::fromStdString(root.path()) + QStringLiteral("dl/");
    const QString curlFile = (benchFolder ? folder + QStringLiteral("/") : QString::fromStdString(root.path())) + QStringLiteral("curl.bin");

    std::vector<double> ours, theirs, oursFromFirstByte;
    bool same = true;
    for (int run = 0; run < 3; ++run) {
        Recorder recorder;
        auto manager = std::make_unique<DownloadManager>();
        manager->addListener(&recorder);
        manager->loadTaskLists();
        manager->addTaskForResponse(QString::fromStdString(address), QString(), QString(), QString(), QString(), 0, false, QString());
        DownloadTask* task = recorder.proposed;
        task->m_fileInfo.setDirectory(folder);
        const auto start = std::chrono::steady_clock::now();
        manager->acceptTask(task, true);
        double firstByte = 0, allConnections = 0;
        const size_t connections = size_t(std::clamp(CSettingManager::instance()->values().download.ThreadNumPerTask, 1, 5));
        platform::RunLoop::main().runUntil([&] {
            if (firstByte == 0 && task->downloadedBytes() > 0)
                firstByte = seconds(start);
            if (allConnections == 0 && task->threadCount() >= connections)
                allConnections = seconds(start);
            return task->m_queueIndex >= 3;
        }, 600);
        const double ourTime = seconds(start);
        const bool ok = task->m_queueIndex == 4;
        const QString ourFile = task->fullPath();
        ours.push_back(kSize / ourTime / 1e6);
        oursFromFirstByte.push_back(firstByte > 0 && ourTime > firstByte ? kSize / (ourTime - firstByte) / 1e6 : 0);

        const auto curlStart = std::chrono::steady_clock::now();
        const std::string command = "curl -s -o '" + curlFile.toStdString() + "' '" + address + "'";
        const int curlResult = std::system(command.c_str());
        theirs.push_back(kSize / seconds(curlStart) / 1e6);

        const bool match = ok && curlResult == 0 && sameFiles(ourFile, curlFile);
        same = same && match;
        std::printf("run %d: ours %.1f MB/s, curl %.1f MB/s, files %s (first byte at %.2f s, %zu connections at %.2f s, done at %.2f s)\n", run + 1,
            ours.back(), theirs.back(), match ? "equal" : "DIFFER", firstByte, connections, allConnections, ourTime);
        std::fflush(stdout);
        manager->deleteTask(task, true);
        manager.reset();
        QFile::remove(curlFile);
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("median ours %.1f MB/s, curl %.1f MB/s, ratio %.2f\n", median(ours), median(theirs), median(ours) / median(theirs));
    std::printf("from the first byte: median ours %.1f MB/s, ratio %.2f\n", median(oursFromFirstByte), median(oursFromFirstByte) / median(theirs));
    std::printf("peak RSS %.1f MiB\n", usage.ru_maxrss / 1024.0);
    std::fflush(stdout);
    peer.stop();
    std::_Exit(same ? 0 : 1);
}
