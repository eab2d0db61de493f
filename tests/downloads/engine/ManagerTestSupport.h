#pragma once
#include "downloads/engine/DownloadManager.h"
#include "downloads/engine/DownloadTask.h"
#include "downloads/engine/DownloadTaskQueue.h"
#include "foundation/device/SystemDevice.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "net/http/NetworkAdapterVq.h"
#include "tests/downloads/engine/DownloadTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PeerRequest.h"

#include <QSet>
#include <chrono>
#include <functional>
#include <vector>

namespace dltest {

// Every event and progress call of the manager, in order.
class RecordingListener : public IDownloadListener {
public:
    void onTaskProgress(DownloadTask* task, int flag) override
    {
        if (!task && flag == 0)
            ++listChanges;
    }
    void onTaskEvent(DownloadTask* task, int code) override
    {
        codes.push_back(code);
        if ((code == 3 || code == 5 || code == 6 || code == 25)
            && std::find(proposed.begin(), proposed.end(), task) == proposed.end())
            proposed.push_back(task);
        if (code == 22 && task)
            proposed.erase(std::remove(proposed.begin(), proposed.end(), task), proposed.end());
    }
    // The codes without the progress events.
    std::vector<int> changes() const
    {
        std::vector<int> out;
        for (int c : codes) {
            if (c != 0)
                out.push_back(c);
        }
        return out;
    }
    // A queue owns the task now.
    void taken(DownloadTask* task) { proposed.erase(std::remove(proposed.begin(), proposed.end(), task), proposed.end()); }
    bool saw(int code) const { return std::find(codes.begin(), codes.end(), code) != codes.end(); }
    std::vector<int> codes;
    std::vector<DownloadTask*> proposed; // handed over, not yet accepted
    int listChanges = 0;
};

using LoggedRequest = testsupport::PeerRequest;

// The data root, the settings, the engine thread, the shell-side adapter and
// the download peer; the manager made on demand.
class ManagerTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        SystemDevice::instance().setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
        WebCoreWorkerThread::globalWebCoreThread();
        NetworkAdapterVq::registerCommands();
        // Connections stay quiet only where a test says so.
        downloadSettings(QStringLiteral("ConnectionTimeout=3600\n"));
        downloads = root() + QStringLiteral("Documents/dl/");
    }
    void TearDown() override
    {
        dropManager();
        peer.stop();
        SystemDevice::instance().setBundlePath(QString());
        DownloadTest::TearDown();
    }
    // Frees the proposed tasks no queue took, then the manager with its tasks.
    void dropManager()
    {
        std::vector<DownloadTask*> queued;
        for (int q = 0; manager && q < DownloadManager::QueueCount; ++q) {
            if (DownloadTaskQueue* queue = manager->queue(q))
                queued.insert(queued.end(), queue->tasks().begin(), queue->tasks().end());
        }
        for (DownloadTask* task : listener.proposed) {
            if (task && std::find(queued.begin(), queued.end(), task) == queued.end())
                delete task;
        }
        listener.proposed.clear();
        manager.reset();
    }

    void startPeer()
    {
        ASSERT_TRUE(peer.start(peerFolder.file("requests.jsonl"), {}, { "--with", "download_behaviours" })) << peer.error();
    }
    QString url(const std::string& path) const { return q(peer.url(path)); }

    DownloadManager& make()
    {
        manager = std::make_unique<DownloadManager>();
        manager->addListener(&listener);
        EXPECT_TRUE(manager->loadTaskLists());
        return *manager;
    }
    // A task proposed for a page's download, accepted at once into `downloads`.
    DownloadTask* download(const QString& address, const QString& referrer = QString(), bool isPost = false,
        const QString& body = QString())
    {
        manager->addTaskForResponse(address, referrer, QString(), QString(), QString(), 0, isPost, body);
        DownloadTask* task = listener.proposed.back();
        task->m_fileInfo.setDirectory(downloads);
        EXPECT_TRUE(manager->acceptTask(task, true)) << "events " << ::testing::PrintToString(listener.codes);
        listener.taken(task);
        return task;
    }

    // Serves the main loop, moving the test clock a second whenever nothing
    // else is left to do, until done() holds (20 s of real time at most).
    bool drive(const std::function<bool()>& done, double maxTestSeconds = 600)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        double moved = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (platform::RunLoop::main().runUntil(done, 0.02))
                return true;
            if (moved < maxTestSeconds) {
                platform::Clock::advance(1.0);
                moved += 1.0;
            }
        }
        return done();
    }
    // Serves the main loop without moving the clock.
    bool pump(const std::function<bool()>& done, double realSeconds = 20)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(realSeconds);
        while (std::chrono::steady_clock::now() < end) {
            if (platform::RunLoop::main().runUntil(done, 0.02))
                return true;
        }
        return done();
    }
    bool completed(DownloadTask* task) const { return task->m_queueIndex == DownloadManager::Completed; }
    bool finished(DownloadTask* task) const
    {
        return task->m_queueIndex == DownloadManager::Completed || task->m_queueIndex == DownloadManager::InTrouble;
    }

    std::vector<LoggedRequest> requests(const char* pathPrefix = "/dl/") const
    {
        std::vector<LoggedRequest> out;
        for (const std::string& line : peer.requests()) {
            const LoggedRequest r = LoggedRequest::fromLine(line);
            if (r.path.startsWith(QLatin1String(pathPrefix)))
                out.push_back(r);
        }
        return out;
    }
    // The peer's connections that carried the requests after the first
    // (the first answer makes the plan and ends its connection).
    QSet<int> socketsAfterTheFirst() const
    {
        QSet<int> out;
        const std::vector<LoggedRequest> sent = requests();
        for (size_t i = 1; i < sent.size(); ++i)
            out.insert(sent[i].connection);
        return out;
    }
    QStringList ranges() const
    {
        QStringList out;
        for (const LoggedRequest& r : requests())
            out << r.header("Range");
        return out;
    }

    testsupport::TempDir peerFolder;
    testsupport::HttpPeer peer;
    RecordingListener listener;
    std::unique_ptr<DownloadManager> manager;
    QString downloads;
};

} // namespace dltest
