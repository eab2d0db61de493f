/*
 * Sits between the download screen and the download manager: commands go down to the manager, and
 * its events come back through the listener to onTaskEvent() and onTaskProgress(), which rebuild
 * the two lists of task views before telling the delegate. A proposed task is either accepted at
 * once or queued as a question; actForCandidateTask() answers the front question and raises the
 * next. A proposed task that is discarded, or refused without a question, is deleted here. The
 * delegate may be null, so calls to it are guarded.
 */
#include "downloads/ui/DownloadAgent.h"

#include "downloads/engine/DownloadManager.h"
#include "downloads/engine/DownloadTask.h"
#include "downloads/engine/DownloadTaskQueue.h"
#include "downloads/ui/DownloadAgentDelegate.h"
#include "downloads/ui/DownloadListener.h"
#include "foundation/files/AppFolders.h"
#include "foundation/languages/LanguageImpl.h"
#include "foundation/settings/CSettingManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/UserDefaults.h"

#include <QDir>
#include <algorithm>

namespace {
// Only a weak reference is kept, so the agent dies with its last holder and the next
// standardDownloadAgent() call builds a new one, which loads the task lists again.
std::weak_ptr<DownloadAgent>& sharedAgent()
{
    static std::weak_ptr<DownloadAgent> agent;
    return agent;
}

bool userSwitch(const char* key)
{
    return ui::UserDefaults::standard().boolForKey(QString::fromLatin1(key));
}

QString nameOf(const DownloadTask* task)
{
    return task ? task->m_fileInfo.m_fileName : QString();
}
} // namespace

std::shared_ptr<DownloadAgent> DownloadAgent::standardDownloadAgent()
{
    std::shared_ptr<DownloadAgent> agent = sharedAgent().lock();
    if (!agent) {
        agent = std::make_shared<DownloadAgent>();
        sharedAgent() = agent;
    }
    return agent;
}

QString DownloadAgent::getDownloadCacheDirectory()
{
    return cachesRoot() + QStringLiteral("VqDownloads");
}

DownloadAgent::DownloadAgent()
    : m_listener(std::make_unique<DownloadListener>(this))
    , m_downloadManager(std::make_unique<DownloadManager>())
{
    // Loaded before the listener is attached, so nothing reported while loading reaches an agent
    // still under construction.
    m_downloadManager->loadTaskLists();
    m_downloadManager->addListener(m_listener.get());
    m_incompletedList.reserve(10);
    m_completedList.reserve(20);
    m_terminateObserver = ui::NotificationCenter::defaultCenter().addObserver(
        QString::fromLatin1(ui::ApplicationWillTerminateNotification),
        [this](const ui::Notification&) { onWillTerminate(); }, this);
}

DownloadAgent::~DownloadAgent()
{
    // The observer's lambda holds a bare this, so it is removed first.
    ui::NotificationCenter::defaultCenter().removeObserver(m_terminateObserver);
    m_delegate = nullptr;
    m_incompletedList.clear();
    m_completedList.clear();
    // Its destructor saves the lists and reports it: nobody is left to tell.
    m_downloadManager->removeListener(m_listener.get());
    m_downloadManager.reset();
    m_listener.reset();
    // Tasks still waiting for an answer were never accepted.
    for (const Question& question : m_questions)
        delete question.task;
    m_questions.clear();
}

void DownloadAgent::onWillTerminate()
{
    // The writers are flushed and every task resumes by parts next time.
    m_downloadManager->suspendAll();
    // Saved after the suspension, so that the files hold the state it leaves.
    m_downloadManager->saveTaskLists();
}

void DownloadAgent::addTask(const QString& url)
{
    // The download-path setting, unless it is no absolute folder (the default
    // "Download" is relative and would land wherever the process runs).
    QString folder;
    // With an absolute SavePath, or with no settings manager yet, the manager is given an empty
    // folder.
    if (CSettingManager* settings = CSettingManager::existingInstance()) {
        if (!QDir::isAbsolutePath(settings->values().download.SavePath))
            folder = getDownloadCacheDirectory();
    }
    m_downloadManager->addTask(url, folder, QString(), false);
}

void DownloadAgent::addTask(const QString& url, const QString& mimeType, int64_t length, const QString& contentDisposition,
    bool isPost, const QString& refUrl, const QString& postBody, const QString& encoding)
{
    m_downloadManager->addTaskForResponse(url, refUrl, mimeType, contentDisposition, encoding, length, isPost, postBody);
}

void DownloadAgent::addUpgradeTask(const QString& url)
{
    m_downloadManager->addUpgradeTask(url, 6);
    if (m_delegate)
        m_delegate->showPromptForActionType(6, url);
}

void DownloadAgent::deleteTask(const QString& path)
{
    DownloadTask* task = m_downloadManager->findTaskByPath(path, nullptr);
    if (!task)
        return;
    m_downloadManager->deleteTask(task, task->m_queueIndex == DownloadManager::InProgress);
    m_downloadManager->saveTaskLists();
    updateTaskList();
}

void DownloadAgent::stopTask(const QString& path)
{
    if (DownloadTask* task = m_downloadManager->findTaskByPath(path, nullptr))
        m_downloadManager->stopTaskAt(task->m_queueIndex, task->m_position);
}

void DownloadAgent::startTask(const QString& path)
{
    if (DownloadTask* task = m_downloadManager->findTaskByPath(path, nullptr))
        m_downloadManager->startTaskAt(task->m_queueIndex, task->m_position, false);
}

void DownloadAgent::deleteAllTask()
{
    m_downloadManager->deleteAllTasks(DownloadManager::InProgress, false);
    m_downloadManager->deleteAllTasks(DownloadManager::Completed, false);
    m_downloadManager->saveTaskLists();
    updateTaskList();
}

void DownloadAgent::flush()
{
    m_downloadManager->saveTaskLists();
}

// Rebuilding replaces every TaskState, so references and row numbers taken from the lists earlier
// are no longer valid.
void DownloadAgent::updateTaskList()
{
    m_incompletedList.clear();
    m_completedList.clear();
    for (int number = DownloadManager::InProgress; number <= DownloadManager::InTrouble; ++number) {
        DownloadTaskQueue* queue = m_downloadManager->queue(number);
        if (!queue || queue->isEmpty())
            continue;
        // A copy is sorted, because the queue's own order gives each task its position. Ids 7, 3,
        // 5 show as rows 3, 5, 7, and rows stay put when tasks change places inside the queue.
        std::vector<DownloadTask*> tasks = queue->tasks();
        std::stable_sort(tasks.begin(), tasks.end(), [](const DownloadTask* a, const DownloadTask* b) { return a->m_id < b->m_id; });
        for (DownloadTask* task : tasks)
            m_incompletedList.emplace_back(task);
    }
    if (DownloadTaskQueue* queue = m_downloadManager->queue(DownloadManager::Completed)) {
        for (DownloadTask* task : queue->tasks())
            m_completedList.emplace_back(task);
    }
}

int DownloadAgent::findDownloadingTaskIndex(const DownloadTask* task) const
{
    for (size_t row = 0; row < m_incompletedList.size(); ++row) {
        if (m_incompletedList[row].task() == task)
            return int(row);
    }
    return -1;
}

bool DownloadAgent::isItemListEmpty() const
{
    return m_incompletedList.empty() && m_completedList.empty();
}

void DownloadAgent::prompt(int type, const QString& text)
{
    if (m_delegate)
        m_delegate->showPromptForActionType(type, text);
}

void DownloadAgent::ask(DownloadTask* task, int type)
{
    // Tells accept() that its task now belongs to a question, or is deleted just below when no
    // delegate can ask about it.
    if (task == m_accepting)
        m_acceptingAsked = true;
    if (!m_delegate) {
        delete task;
        return;
    }
    m_questions.push_back({ task, type });
    askNext();
}

void DownloadAgent::askNext()
{
    // One question at a time: m_asking stays set until actForCandidateTask() answers the front
    // one.
    if (m_asking || m_questions.empty() || !m_delegate)
        return;
    m_asking = true;
    m_delegate->askForActionType(m_questions.front().type, nameOf(m_questions.front().task));
}

// A clash reported while acceptTask() runs reaches ask() before the call returns. m_accepting and
// m_acceptingAsked let ask() leave word of it; both are saved and restored so that a nested
// accept() does not disturb the outer one.
void DownloadAgent::accept(DownloadTask* task, bool askOnConflict)
{
    DownloadTask* const outer = m_accepting;
    const bool outerAsked = m_acceptingAsked;
    m_accepting = task;
    m_acceptingAsked = false;
    const bool accepted = m_downloadManager->acceptTask(task, askOnConflict);
    // Once a question was raised the task may already be deleted, so the test below reads
    // m_queueIndex only after !asked.
    const bool asked = m_acceptingAsked;
    m_accepting = outer;
    m_acceptingAsked = outerAsked;
    // Refused without a question (no storage): nobody else would end it.
    if (!accepted && !asked && task->m_queueIndex >= DownloadManager::QueueCount) {
        // A queue index of QueueCount or more means that no queue holds the task, so deleting it
        // leaves no dead pointer in one.
        delete task;
        prompt(8, LanguageImpl::localizedString(QStringLiteral("DownloadStorageUnavailable")));
    }
}

void DownloadAgent::actForCandidateTask(int answer)
{
    // An answer with no question pending, or outside 0 to 2, changes nothing and leaves the
    // question open.
    if (m_questions.empty() || answer < AcceptNew || answer > AcceptResolving)
        return;
    // Out of the queue first: accepting can raise the next question.
    DownloadTask* task = m_questions.front().task;
    m_questions.pop_front();
    m_asking = false;
    switch (answer) {
    case AcceptNew:
        // Prompted first, because accept() may delete the task and its name with it.
        prompt(6, nameOf(task));
        accept(task, true);
        break;
    case Discard:
        delete task;
        break;
    case AcceptResolving:
        accept(task, false);
        break;
    }
    // accept() may already have raised the next question; m_asking then makes this call do
    // nothing.
    askNext();
}

void DownloadAgent::onTaskProgress(DownloadTask* task)
{
    updateTaskList();
    if (!m_delegate)
        return;
    if (!task) {
        m_delegate->refresh();
        return;
    }
    const int row = findDownloadingTaskIndex(task);
    if (row != -1)
        m_delegate->refreshAtIndex(row);
}

void DownloadAgent::onTaskEvent(DownloadTask* task, int code)
{
    // The views are rebuilt at every event: any of them may have ended a task.
    updateTaskList();
    const QString name = nameOf(task);
    switch (code) {
    case 0:
        if (task && m_delegate) {
            const int row = findDownloadingTaskIndex(task);
            if (row != -1)
                m_delegate->refreshAtIndex(row);
        }
        break;
    case 3:
        if (!task)
            break;
        task->m_fileInfo.setDirectory(getDownloadCacheDirectory());
        // With the switch on the user confirms first; otherwise the task is accepted at once, and
        // a clash can then come back as event 5, 6 or 25.
        if (userSwitch("DownloadNewTaskTip"))
            ask(task, 0);
        else
            accept(task, true);
        break;
    case 5:
    case 6:
    case 25:
        // A type 2 question is answered with AcceptResolving or Discard; AcceptResolving accepts
        // with askOnConflict false, so the same clash is not meant to be asked about again.
        if (task)
            ask(task, 2);
        break;
    case 10:
        if (task)
            m_downloadManager->suspendTask(task);
        break;
    case 13:
        flush();
        prompt(4, name);
        break;
    case 14:
        flush();
        prompt(5, name);
        break;
    case 16:
        flush();
        if (!m_delegate)
            break;
        // An upgrade package has its own call and does not depend on the DownloadFinishTip switch.
        if (task && task->m_isUpgradeTask) {
            m_delegate->upgradePackageDownloaded(name);
        } else {
            m_delegate->refresh();
            if (userSwitch("DownloadFinishTip"))
                prompt(3, name);
        }
        break;
    case 17:
        if (!task || !m_delegate)
            break;
        // Type 9 carries the name and type 8 the status text itself, because the delegate adds a
        // fixed line to 9 and none to 8.
        if (task->m_status == DownloadTask::NoMemory || task->m_status == DownloadTask::FileSystemError)
            prompt(9, name);
        else
            prompt(8, task->m_statusText);
        break;
    case 18:
        flush();
        if (task && m_delegate)
            m_delegate->refresh();
        break;
    case 19:
        flush();
        if (m_delegate)
            m_delegate->refresh();
        break;
    case 21:
        flush();
        break;
    default:
        break;
    }
}
