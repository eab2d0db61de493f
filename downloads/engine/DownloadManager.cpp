/*
 * Moves download tasks between five queues, each saved to its own file, and starts waiting tasks
 * while there is room. addTask and addTaskForResponse build a task and either propose it with
 * event 3 or hand it to acceptTask, which settles duplicate addresses and names before the task
 * enters Waiting. startNextWaiting then passes tasks to startTask, and the running task comes back
 * through failTask, completeTask, reportProgress and partFinished. A task's m_queueIndex decides
 * which of these calls take effect, and moveTask changes it together with the queues.
 * loadTaskLists must have succeeded before the queues are used.
 */
#include "downloads/engine/DownloadManager.h"
#include "downloads/engine/DownloadTask.h"
#include "downloads/engine/DownloadTaskQueue.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/AppInfoUtil.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/resources/ResourceConfig.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/settings/SettingGroups.h"
#include "platform/core/Clock.h"

#include <QUrl>
#include <algorithm>

namespace {
// Number of the setting that addUpgradeTask writes as "true" and completeTask as "false".
constexpr int kHasIncompletedUpgradeTask = 66;
constexpr double kQueueSaveInterval = 1.0;

// The value 5, which a task carries while it is in no queue, fails this test, so saves and moves
// leave such a task's old queue alone.
bool isQueueNumber(int queue)
{
    return queue >= 0 && queue < DownloadManager::QueueCount;
}
} // namespace

// Indexed by queue number, so the order has to follow the Queue enum; swapping two names would
// load tasks into the wrong queue.
const char* const DownloadManager::queueFileEntries[QueueCount] = {
    "dl_inprogress_tasks", "dl_waiting_tasks", "dl_suspended_tasks", "dl_introubled_tasks", "dl_completed_tasks",
};

DownloadManager::DownloadManager()
    : m_queueSaveTimer(this, &DownloadManager::onQueueSaveTimer)
{
}

DownloadManager::~DownloadManager()
{
    // The listener is taken off only if the settings manager still exists; this call must not
    // assume that it does.
    if (CSettingManager* settings = CSettingManager::existingInstance())
        settings->removeListener(DownloadGroup, this);
    if (m_loaded) {
        // Needs the queues and the listeners, so it comes before both are dropped: it stops the
        // running tasks, writes the files and sends event 19.
        suspendAll();
        for (auto& queue : m_queues)
            queue.reset();
        m_listeners.clear();
        m_loaded = false;
    }
    m_queueSaveTimer.stop();
}

const DownloadSettings& DownloadManager::settings() const
{
    return CSettingManager::instance()->values().download;
}

bool DownloadManager::loadTaskLists()
{
    if (m_loaded)
        return true;
    // Set ahead of the work, so a nested call returns at once; each failure path below puts it
    // back to false.
    m_loaded = true;
    for (int number = 0; number < QueueCount; ++number) {
        m_queues[number].reset();
        const QString path = ResourceConfig::instance().filePath(QStringLiteral("downloadPath"), QString::fromLatin1(queueFileEntries[number]));
        if (path.isEmpty()) {
            m_loaded = false;
            return false;
        }
        m_queues[number] = std::make_unique<DownloadTaskQueue>(number, path);
    }
    bool loaded = true;
    // load stands left of &&, so the remaining queues are still read after one has failed. The
    // shared counter goes through each load, and nextTaskId counts on from it.
    for (auto& queue : m_queues)
        loaded = queue->load(m_taskCounter) && loaded;
    // All or nothing: one queue that fails to load drops all five, and a later call starts again
    // from the files.
    if (!loaded) {
        for (auto& queue : m_queues)
            queue.reset();
        m_loaded = false;
        return false;
    }
    // Nothing resumes by itself after loading: tasks from the running and waiting files are put
    // into Suspended until someone starts them.
    suspendAll();
    CSettingManager::instance()->addListener(DownloadGroup, this);
    return true;
}

bool DownloadManager::saveTaskLists()
{
    if (!m_loaded)
        return false;
    bool ok = true;
    // save stands left of &&, so a failure in one queue does not keep the others from being
    // written.
    for (auto& queue : m_queues)
        ok = queue->save() && ok;
    m_dirtyQueues = 0;
    return ok;
}

void DownloadManager::saveQueue(int number)
{
    if (!isQueueNumber(number) || !m_queues[number])
        return;
    m_queues[number]->save();
    // Restarts the interval partFinished measures and clears the queue's dirty bit, so a pending
    // timer does not write the same queue again.
    m_lastQueueSave[number] = platform::Clock::monotonic();
    m_dirtyQueues &= ~(1u << number);
    // A listener may add or remove listeners from inside its callback. The walk uses a copy, and
    // each entry is looked up in the live list first, so one removed meanwhile is no longer
    // called.
    const std::vector<IDownloadListener*> listeners = m_listeners;
    for (IDownloadListener* listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->onTaskProgress(nullptr, 0);
    }
}

bool DownloadManager::saveQueueOf(DownloadTask* task)
{
    if (!task || !isQueueNumber(task->m_queueIndex) || !m_queues[task->m_queueIndex])
        return false;
    saveQueue(task->m_queueIndex);
    return true;
}

void DownloadManager::partFinished(DownloadTask* task)
{
    if (!task || !isQueueNumber(task->m_queueIndex))
        return;
    const int number = task->m_queueIndex;
    // With a last save at 10.0, a part finished at 10.4 gives 0.4: the queue is marked dirty and
    // the timer set for the remaining 0.6. A part finished at 11.2 would be written at once.
    const double since = platform::Clock::monotonic() - m_lastQueueSave[number];
    if (since >= kQueueSaveInterval) {
        saveQueue(number);
        return;
    }
    m_dirtyQueues |= 1u << number;
    // One timer serves all queues. If it is already running it is not set again, so a queue marked
    // later may be written before its own interval is over.
    if (!m_queueSaveTimer.isActive())
        m_queueSaveTimer.startOneShot(kQueueSaveInterval - since);
}

void DownloadManager::onQueueSaveTimer(Timer<DownloadManager>*)
{
    for (int number = 0; number < QueueCount; ++number) {
        // saveQueue clears the bit, so a queue saved by other means since it was marked is skipped
        // here.
        if (m_dirtyQueues & (1u << number))
            saveQueue(number);
    }
}

void DownloadManager::addListener(IDownloadListener* listener)
{
    // Null and already known listeners are ignored, so nobody is told twice about one event.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void DownloadManager::removeListener(IDownloadListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

void DownloadManager::sendEvent(DownloadTask* task, int code)
{
    // Same copy and lookup as in saveQueue. The task may be null, for events about whole queues.
    const std::vector<IDownloadListener*> listeners = m_listeners;
    for (IDownloadListener* listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->onTaskEvent(task, code);
    }
}

void DownloadManager::reportProgress(DownloadTask* task, bool significant)
{
    // A significant change goes out as event 0, anything else as a plain progress call with 1.
    if (significant) {
        sendEvent(task, 0);
        return;
    }
    const std::vector<IDownloadListener*> listeners = m_listeners;
    for (IDownloadListener* listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            listener->onTaskProgress(task, 1);
    }
}

DownloadTaskQueue* DownloadManager::queue(int number) const
{
    // Null for a number outside 0 to 4 and also while the lists are not loaded. The queue stays
    // owned by the manager.
    return isQueueNumber(number) ? m_queues[number].get() : nullptr;
}

DownloadTask* DownloadManager::taskAt(int number, size_t position) const
{
    DownloadTaskQueue* q = queue(number);
    return q ? q->taskAt(position) : nullptr;
}

DownloadTask* DownloadManager::findTaskByPath(const QString& path, const DownloadTask* skip) const
{
    // Searches in queue order, running first and completed last, and returns the first match. skip
    // lets a task look for others without finding itself.
    for (const auto& q : m_queues) {
        if (DownloadTask* task = q ? q->findByPath(path, skip) : nullptr)
            return task;
    }
    return nullptr;
}

DownloadTask* DownloadManager::findTaskByUrl(const QString& url, const DownloadTask* skip) const
{
    for (const auto& q : m_queues) {
        if (DownloadTask* task = q ? q->findByUrl(url, skip) : nullptr)
            return task;
    }
    return nullptr;
}

// Counts over all five queues, completed tasks included; acceptTask uses the result as the first
// number to try for a new name.
int DownloadManager::countSameUrl(const QString& url) const
{
    int count = 0;
    for (const auto& q : m_queues)
        count += q ? q->countSameUrl(url) : 0;
    return count;
}

int DownloadManager::countSamePost(const QString& url, const QString& body) const
{
    int count = 0;
    for (const auto& q : m_queues)
        count += q ? q->countSamePost(url, body) : 0;
    return count;
}

// An empty running queue is never full, so even a limit of 0 lets one task run. With a limit of 3,
// two running tasks leave room and three do not.
bool DownloadManager::isRunningFull() const
{
    const DownloadTaskQueue* running = m_queues[InProgress].get();
    return running && !running->isEmpty() && running->size() >= uint32_t(settings().ConcurrentTaskNum);
}

bool DownloadManager::storageAvailable() const
{
    FileSystemInfo info;
    // Starts at a value other than 0, so storage counts as available only if the call sets kind to
    // 0.
    info.kind = 2;
    freeDiskSpace(info, QString());
    return info.kind == 0;
}

// Letter case does not matter for the two prefixes. addUpgradeTask does not ask here; it checks
// the scheme itself.
bool DownloadManager::refusedUrl(const QString& url) const
{
    return url.isEmpty() || url.startsWith(QLatin1String("ext:"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("ZudUzeruv#"), Qt::CaseInsensitive);
}

// Returns false, with nothing changed, for a null task, an unknown or unloaded target, or a task
// already there. No event is sent; that is left to the caller.
bool DownloadManager::moveTask(DownloadTask* task, int to)
{
    if (!task || task->m_queueIndex == to || !isQueueNumber(to) || !m_queues[to])
        return false;
    const int from = task->m_queueIndex;
    // Marks the task as being in no queue during the move. The old number is kept in from, since
    // its file still has to be written.
    task->m_queueIndex = 5;
    // Both files are written: a task listed in two files would come back twice.
    if (isQueueNumber(from) && m_queues[from]->remove(task))
        saveQueue(from);
    if (to == Completed) {
        // Completed keeps the newest task first, so its last entry is the oldest. The file is not
        // written here: completeTask does it after trimming the list.
        m_queues[to]->insertFront(task);
    } else {
        m_queues[to]->append(task);
        saveQueue(to);
    }
    return true;
}

void DownloadManager::startTask(DownloadTask* task)
{
    // Takes tasks from queues 1 to 3 only; a running, completed or merely proposed task is
    // ignored.
    if (!task || task->m_queueIndex < Waiting || task->m_queueIndex > InTrouble)
        return;
    // The task has to be in InProgress before start is called, because failTask and completeTask
    // ignore a task from any other queue.
    if (!moveTask(task, InProgress))
        return;
    const DownloadSettings& s = settings();
    // Negative settings become 0 first; cast directly to unsigned, -1 would turn into about four
    // billion.
    task->start(this, uint32_t(std::max(0, s.ThreadNumPerTask)), uint32_t(std::max(0, s.MaxRetryTimes)), 1,
        uint32_t(std::max(0, s.TaskRetryInterval)));
    sendEvent(task, 18);
}

// Policies 1 and 2 choose alike here and differ only in pickGivingWay. An unknown policy gives
// null, which ends the loop in startNextWaiting.
DownloadTask* DownloadManager::pickWaiting(int policy) const
{
    const DownloadTaskQueue& waiting = *m_queues[Waiting];
    switch (policy) {
    case 0:
        return waiting.taskAt(0);
    case 1:
    case 2:
        return waiting.highestPercent();
    case 3:
        return waiting.largestSize();
    case 4:
        return waiting.smallestSize();
    default:
        return nullptr;
    }
}

// Chooses the running task that makes room for a forced start. Under policies 1, 3 and 4 it is the
// opposite of what pickWaiting prefers: where the largest is started first, the smallest gives
// way.
DownloadTask* DownloadManager::pickGivingWay(int policy) const
{
    const DownloadTaskQueue& running = *m_queues[InProgress];
    switch (policy) {
    case 0:
        // moveTask appends to this queue, so the last entry is the one started most recently.
        return running.isEmpty() ? nullptr : running.taskAt(running.size() - 1);
    case 1:
        return running.lowestPercent();
    case 2:
        return running.highestPercent();
    case 3:
        return running.smallestSize();
    case 4:
        return running.largestSize();
    default:
        return nullptr;
    }
}

void DownloadManager::startNextWaiting()
{
    if (!m_loaded)
        return;
    // Each startTask takes a task out of Waiting and into InProgress, so the loop ends when
    // Waiting is empty or the limit is reached.
    while (!m_queues[Waiting]->isEmpty() && !isRunningFull()) {
        DownloadTask* task = pickWaiting(settings().RunTaskAlgorithm);
        if (!task)
            return;
        startTask(task);
    }
}

void DownloadManager::startTaskAt(int number, size_t position, bool force)
{
    DownloadTask* task = taskAt(number, position);
    if (!task)
        return;
    if (number == Waiting || number == Suspended || number == InTrouble) {
        if (!isRunningFull()) {
            startTask(task);
            return;
        }
        // With no free slot the task joins the end of Waiting, so it gets its turn later even when
        // the start is not forced.
        if (number != Waiting)
            moveTask(task, Waiting);
        if (!force)
            return;
        const int policy = settings().RunTaskAlgorithm;
        // If no running task is chosen to give way, a forced start still goes ahead and the limit
        // is exceeded.
        if (policy >= 0 && policy <= 4 && !(policy == 0 && m_queues[InProgress]->isEmpty())) {
            DownloadTask* giver = pickGivingWay(policy);
            if (giver && giver != task) {
                // With three of three running, the giver's move leaves two and startTask below
                // brings it back to three. The giver is stopped before its line is saved and
                // queues up at the end of Waiting.
                giver->stop(false);
                moveTask(giver, Waiting);
            }
        }
        startTask(task);
        return;
    }
    // Queues 0 and 4: running or done. A task stopped by a full disk would
    // only be told so again (the prompt is not shown in this system).
    if (task->m_status == DownloadTask::NoSpace && isDiskFull(task->m_fileInfo.m_savePath))
        return;
    sendEvent(task, 13);
}

void DownloadManager::stopTaskAt(int number, size_t position)
{
    DownloadTask* task = taskAt(number, position);
    if (!task)
        return;
    switch (number) {
    case Waiting:
        // A waiting task holds no running slot, so it is only moved: nothing to stop, no next task
        // to start, no event.
        moveTask(task, Suspended);
        return;
    case InProgress:
        // A download that cannot be split is not stopped here. Event 10 tells the listeners, and
        // the task runs on unless suspendTask is called for it.
        if (!task->m_segmentInfo.m_isSegmentable)
            sendEvent(task, 10);
        else
            suspendTask(task);
        return;
    default:
        sendEvent(task, 14);
        return;
    }
}

void DownloadManager::suspendTask(DownloadTask* task)
{
    if (!task || (task->m_queueIndex != InProgress && task->m_queueIndex != Waiting))
        return;
    // Stopped first, so the saved line holds what reached the file.
    task->stop(false);
    if (!moveTask(task, Suspended))
        return;
    sendEvent(task, 19);
    // The suspended task may have left a slot free, so the next waiting one is started.
    startNextWaiting();
}

void DownloadManager::suspendAll()
{
    // Dereferences the queues without a check, so it may run only while they exist, as in
    // loadTaskLists and the destructor.
    DownloadTaskQueue& running = *m_queues[InProgress];
    DownloadTaskQueue& waiting = *m_queues[Waiting];
    DownloadTaskQueue& suspended = *m_queues[Suspended];
    bool movedRunning = false;
    if (!running.isEmpty()) {
        // Stopped before they are appended and saved, for the same reason as in suspendTask.
        running.stopAll();
        suspended.appendAll(running);
        saveQueue(InProgress);
        movedRunning = true;
    }
    if (!waiting.isEmpty()) {
        suspended.appendAll(waiting);
        saveQueue(Waiting);
        saveQueue(Suspended);
    } else if (movedRunning) {
        // Suspended is written once, after the last append, whether one queue or both were emptied
        // into it.
        saveQueue(Suspended);
    }
    // Sent with a null task because it concerns the whole list, and sent even when nothing was
    // moved.
    sendEvent(nullptr, 19);
}

void DownloadManager::deleteTask(DownloadTask* task, bool deleteFile)
{
    if (!task)
        return;
    const int from = task->m_queueIndex;
    // Set before stop, so a failure or completion reported while stopping is ignored: both
    // handlers accept only tasks in InProgress.
    task->m_queueIndex = 5;
    // A proposed task is in no queue yet; nothing is removed or saved for it, but it is stopped
    // and deleted all the same.
    if (isQueueNumber(from) && m_queues[from] && m_queues[from]->remove(task))
        saveQueue(from);
    task->stop(deleteFile);
    // The last moment the pointer is valid: listeners have to let go of the task during this
    // event.
    sendEvent(task, 22);
    delete task;
    startNextWaiting();
}

void DownloadManager::deleteAllTasks(int number, bool deleteFiles)
{
    if (!m_loaded)
        return;
    bool emptied = false;
    // Completed is cleared alone. Any other number clears queues 0 to 3 together, not just the one
    // named.
    const int first = number == Completed ? Completed : InProgress;
    const int last = number == Completed ? Completed : InTrouble;
    for (int q = first; q <= last; ++q) {
        if (m_queues[q]->isEmpty())
            continue;
        m_queues[q]->deleteAll(deleteFiles);
        saveQueue(q);
        emptied = true;
    }
    // One event without a task stands for the whole deletion; none is sent if the queues were
    // empty already.
    if (emptied)
        sendEvent(nullptr, 22);
}

void DownloadManager::failTask(DownloadTask* task)
{
    if (!task || task->m_queueIndex != InProgress)
        return;
    moveTask(task, InTrouble);
    sendEvent(task, 17);
    // After these two errors the next task is not started. Otherwise a fault that hits every task
    // would drive the whole waiting queue into InTrouble, one after the other.
    if (task->m_status != DownloadTask::NoMemory && task->m_status != DownloadTask::FileSystemError)
        startNextWaiting();
}

void DownloadManager::completeTask(DownloadTask* task)
{
    if (!task || task->m_queueIndex != InProgress)
        return;
    // 1000 bytes of an expected 1024, for example, end as a file system error rather than as a
    // completed task.
    if (task->downloadedBytes() != task->m_fileInfo.m_fileSize) {
        // Not every byte is there: it must not sit in the running queue.
        task->m_status = DownloadTask::FileSystemError;
        task->m_statusText = DownloadTask::statusText(DownloadTask::FileSystemError);
        // Moves the task to InTrouble and sends event 17. With this status no waiting task is
        // started.
        failTask(task);
        return;
    }
    task->m_spareFlag = false;
    if (task->m_isUpgradeTask)
        CSettingManager::instance()->setValue(kHasIncompletedUpgradeTask, QStringLiteral("false"));
    moveTask(task, Completed);
    DownloadTaskQueue& completed = *m_queues[Completed];
    const int cap = settings().MaxRecordNum;
    // With a cap of 50, the 51st record pushes out the last one. A cap of 1 or less means no
    // limit, so the entry dropped is never the task just put in front.
    if (cap > 1 && completed.size() > size_t(cap)) {
        // Fetched before removeLast, since it can no longer be looked up in the queue afterwards
        // and is still to be deleted.
        DownloadTask* oldest = completed.taskAt(completed.size() - 1);
        completed.removeLast();
        delete oldest;
    }
    saveQueue(Completed);
    sendEvent(task, 16);
    startNextWaiting();
}

// A path counts as used as soon as a task claims it, even if no file exists there yet.
bool DownloadManager::pathInUse(const QString& path, const DownloadTask* skip) const
{
    return findTaskByPath(path, skip) || fileExists(path);
}

// False means the task was not taken: a question may have gone out as event 5, 25 or 6, and the
// caller still owns the task and can call again with ask false. True means it is in Waiting or
// already started.
bool DownloadManager::acceptTask(DownloadTask* task, bool ask)
{
    if (!storageAvailable() || !task)
        return false;
    const DownloadSettings& s = settings();
    // A TaskCreationNotice of 2 answers the questions about duplicate tasks in advance, but not
    // the one about an existing file below.
    const bool replace = !ask || s.TaskCreationNotice == 2;
    // Two posts to one address are the same only if their bodies match too.
    const int count = task->m_isPost ? countSamePost(task->effectiveUrl(), task->m_postBody) : countSameUrl(task->effectiveUrl());
    const QString folder = task->m_fileInfo.m_savePath;
    // A name still unknown (it comes with the response) claims no path yet.
    const bool named = !task->m_fileInfo.m_fileName.isEmpty();
    if (count == 0) {
        DownloadTask* other = named ? findTaskByPath(task->fullPath(), task) : nullptr;
        if (replace) {
            // Replacing removes the other task together with its file, which frees the path for
            // this one.
            if (other)
                deleteTask(other, true);
        } else if (!task->fullPath().isEmpty() && other) {
            sendEvent(task, 25);
            return false;
        }
    } else {
        if (!replace) {
            sendEvent(task, 5);
            return false;
        }
        // Counted from the name as first given, past every name in use; a
        // name still unknown is numbered when the response brings it.
        if (named) {
            // With two tasks for the address already, number 2 is tried first, then 3 and so on
            // until neither a task nor a file holds the name.
            int n = count;
            while (pathInUse(folder + DownloadTask::numberedName(task->m_originalName, n), task))
                ++n;
            task->m_fileInfo.m_fileName = DownloadTask::numberedName(task->m_originalName, n);
        }
    }
    const QString path = task->fullPath();
    if (named && fileExists(path)) {
        if (ask) {
            // Remembers which path was asked about, so that a second call with ask false can be
            // recognised as the answer.
            task->m_overwriteAsked = path;
            sendEvent(task, 6);
            return false;
        }
        // The yes counts for this exact path only; if the name has changed since, the file found
        // there is kept and the task is renumbered.
        if (task->m_overwriteAsked == path) {
            removeFile(path); // the user said yes to writing over this file
        } else {
            // Never written over unasked: the next free name.
            int n = 1;
            while (pathInUse(folder + DownloadTask::numberedName(task->m_originalName, n), task))
                ++n;
            task->m_fileInfo.m_fileName = DownloadTask::numberedName(task->m_originalName, n);
        }
    }
    if (!moveTask(task, Waiting))
        return false;
    // Sent before startNextWaiting, so listeners hear of the new entry before any event 18 for it.
    sendEvent(nullptr, 21);
    startNextWaiting();
    return true;
}

void DownloadManager::addTask(const QString& url, const QString& folder, const QString& fileName, bool ask)
{
    if (!storageAvailable() || !loadTaskLists() || refusedUrl(url))
        return;
    // The wanted name is passed in the form of a response header, for example "filename=a.zip";
    // without a name the text stays empty.
    const QString disposition = fileName.isEmpty() ? QString() : QStringLiteral("filename=") + fileName;
    auto* task = new DownloadTask(nextTaskId(), url, QString(), QString(), disposition, QString(), 0, folder,
        uint64_t(std::max(0, settings().SegmentSize)));
    if (ask)
        sendEvent(task, 3);
    else
        acceptTask(task, true);
}

void DownloadManager::addTaskForResponse(const QString& url, const QString& referrer, const QString& mimeType,
    const QString& disposition, const QString& encoding, int64_t length, bool isPost, const QString& postBody)
{
    if (!storageAvailable() || !loadTaskLists() || refusedUrl(url))
        return;
    // A length of 0 or less means the response gave none; it is passed on as 0, for unknown.
    auto* task = new DownloadTask(nextTaskId(), url, referrer, mimeType, disposition, encoding,
        length > 0 ? uint64_t(length) : 0, QString(), uint64_t(std::max(0, settings().SegmentSize)),
        /* decodeDisposition */ true, isPost, postBody);
    sendEvent(task, 3);
}

void DownloadManager::addUpgradeTask(const QString& url, int kind)
{
    // The address comes from a server: only web addresses are fetched.
    const QString scheme = QUrl(url).scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || !loadTaskLists())
        return;
    auto* task = new DownloadTask(nextTaskId(), url, QString(), QString(), QString(), QString(), 0,
        cachesRoot() + QStringLiteral("VqDownloads/"), uint64_t(std::max(0, settings().SegmentSize)));
    // Past the acceptance checks: startTask takes it from "waiting".
    task->m_queueIndex = Waiting;
    task->m_position = uint32_t(-1);
    // An earlier task for the same address is deleted with its file before this one starts.
    if (DownloadTask* other = findTaskByUrl(task->effectiveUrl(), task))
        deleteTask(other, true);
    task->m_isUpgradeTask = true;
    task->m_upgradeKind = kind;
    CSettingManager::instance()->setValue(kHasIncompletedUpgradeTask, QStringLiteral("true"));
    // isRunningFull is not consulted, so an upgrade runs even when all slots are taken. The task
    // is not really in Waiting: moveTask finds nothing to remove there and just appends it to
    // InProgress.
    startTask(task);
}

void DownloadManager::onSettingChanged(int group)
{
    if (!m_loaded || group != DownloadGroup)
        return;
    const int limit = settings().ConcurrentTaskNum;
    // Raising the limit from 2 to 4 with two running starts two more, taken from the head of
    // Waiting whatever the policy. Lowering it stops nothing.
    while (m_queues[InProgress]->size() < size_t(std::max(0, limit)) && !m_queues[Waiting]->isEmpty())
        startTask(m_queues[Waiting]->taskAt(0));
}
