/*
 * Declares the manager that takes a download from proposal to completed record. Callers load the
 * lists first, then add tasks or address them by queue number and position, while running tasks
 * report back through their own group of methods. The private helpers choose, move and start
 * tasks; the fields below them hold the queues and the bookkeeping that limits how often the files
 * are written.
 */
#pragma once
#include "downloads/engine/IDownloadListener.h"
#include "foundation/settings/ISettingChangeListener.h"
#include "foundation/thread/Timer.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class DownloadTask;
class DownloadTaskQueue;
struct DownloadSettings;

// Owns every download task in five persisted queues, picks which waiting task
// runs next, accepts new tasks and tells its listeners about every change.
// Main thread only.
class DownloadManager : public ISettingChangeListener {
public:
    // The numbers serve as index into the queue arrays, as bit position in m_dirtyQueues and as a
    // task's m_queueIndex, so changing one affects all three.
    enum Queue { InProgress = 0, Waiting = 1, Suspended = 2, InTrouble = 3, Completed = 4, QueueCount = 5 };
    static const char* const queueFileEntries[QueueCount];

    DownloadManager();
    ~DownloadManager() override;
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    bool loadTaskLists();
    // False again after a failed load, not only before the first.
    bool isLoaded() const { return m_loaded; }
    bool saveTaskLists();
    void saveQueue(int queue);
    // False if the task is null or in no loaded queue.
    bool saveQueueOf(DownloadTask* task);
    void addListener(IDownloadListener* listener);
    void removeListener(IDownloadListener* listener);

    // The pointer is good only while the lists stay loaded; callers must not delete it.
    DownloadTaskQueue* queue(int number) const;
    DownloadTask* taskAt(int queue, size_t position) const;
    DownloadTask* findTaskByPath(const QString& path, const DownloadTask* skip) const;
    DownloadTask* findTaskByUrl(const QString& url, const DownloadTask* skip) const;
    int countSameUrl(const QString& url) const;
    int countSamePost(const QString& url, const QString& body) const;

    void addTask(const QString& url, const QString& folder, const QString& fileName, bool ask);
    // The proposed task (event 3) is handed to the listener; the caller of
    // acceptTask owns it until it is accepted.
    void addTaskForResponse(const QString& url, const QString& referrer, const QString& mimeType,
        const QString& disposition, const QString& encoding, int64_t length, bool isPost, const QString& postBody);
    void addUpgradeTask(const QString& url, int kind);
    // Ownership passes to the manager only when this returns true.
    bool acceptTask(DownloadTask* task, bool ask);
    void startTask(DownloadTask* task);
    void startTaskAt(int queue, size_t position, bool force);
    void stopTaskAt(int queue, size_t position);
    void suspendTask(DownloadTask* task);
    void suspendAll();
    void deleteTask(DownloadTask* task, bool deleteFile);
    void deleteAllTasks(int queue, bool deleteFiles);

    // From the tasks.
    void failTask(DownloadTask* task);
    void completeTask(DownloadTask* task);
    void reportProgress(DownloadTask* task, bool significant);
    // A part was written whole: its queue file is written, at most once a second.
    void partFinished(DownloadTask* task);

    void settingsChanged() override { onSettingChanged(5); }
    void onSettingChanged(int group);
    bool isRunningFull() const;

private:
    const DownloadSettings& settings() const;
    bool moveTask(DownloadTask* task, int to);
    void startNextWaiting();
    DownloadTask* pickWaiting(int policy) const;
    DownloadTask* pickGivingWay(int policy) const;
    bool storageAvailable() const;
    // Counts up before returning, so with the counter at 0 the first id is 1.
    uint32_t nextTaskId() { return ++m_taskCounter; }
    void sendEvent(DownloadTask* task, int code);
    bool refusedUrl(const QString& url) const;
    bool pathInUse(const QString& path, const DownloadTask* skip) const;
    void onQueueSaveTimer(Timer<DownloadManager>*);

    // All null until loadTaskLists succeeds, hence the null checks in the lookups.
    std::array<std::unique_ptr<DownloadTaskQueue>, QueueCount> m_queues;
    uint32_t m_taskCounter = 0;
    bool m_loaded = false;
    // Not owned: a listener has to remove itself before it is destroyed.
    std::vector<IDownloadListener*> m_listeners;
    // Monotonic time of each queue's last write, compared in partFinished.
    std::array<double, QueueCount> m_lastQueueSave {};
    // Bit n stands for queue n: the value 5 means queues 0 and 2 still have to be written.
    uint32_t m_dirtyQueues = 0;
    // Runs only while a postponed write is due.
    Timer<DownloadManager> m_queueSaveTimer;
};
