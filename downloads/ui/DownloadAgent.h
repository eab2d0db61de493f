#pragma once
#include "downloads/ui/TaskState.h"

#include <QString>
#include <deque>
#include <memory>
#include <vector>

class DownloadAgentDelegate;
class DownloadListener;
class DownloadManager;
class DownloadTask;

// The screens' only door to the download manager: lists of task views, the
// commands, and the manager's events turned into questions, prompts and
// refreshes on the delegate. Questions are asked one at a time, in order, and
// each answer acts on the task it was asked about. Main thread only.
class DownloadAgent {
public:
    enum Answer { AcceptNew = 0, Discard = 1, AcceptResolving = 2 };

    // The shared agent, alive while someone holds it.
    static std::shared_ptr<DownloadAgent> standardDownloadAgent();
    static QString getDownloadCacheDirectory();

    DownloadAgent();
    ~DownloadAgent();
    DownloadAgent(const DownloadAgent&) = delete;
    DownloadAgent& operator=(const DownloadAgent&) = delete;

    DownloadManager* downloadManager() const { return m_downloadManager.get(); }
    DownloadAgentDelegate* delegate() const { return m_delegate; }
    void setDelegate(DownloadAgentDelegate* delegate) { m_delegate = delegate; }
    const std::vector<TaskState>& incompletedList() const { return m_incompletedList; }
    const std::vector<TaskState>& completedList() const { return m_completedList; }
    // The task the pending question is about, or null.
    DownloadTask* candidateTask() const { return m_questions.empty() ? nullptr : m_questions.front().task; }

    void addTask(const QString& url);
    void addTask(const QString& url, const QString& mimeType, int64_t length, const QString& contentDisposition,
        bool isPost, const QString& refUrl, const QString& postBody, const QString& encoding);
    void addUpgradeTask(const QString& url);
    // By the task's folder followed by its name; nothing when none matches.
    void deleteTask(const QString& path);
    void stopTask(const QString& path);
    void startTask(const QString& path);
    void deleteAllTask();
    void flush();
    void updateTaskList();
    int findDownloadingTaskIndex(const DownloadTask* task) const;
    bool isItemListEmpty() const;
    void actForCandidateTask(int answer);

    // From the listener.
    void onTaskProgress(DownloadTask* task);
    void onTaskEvent(DownloadTask* task, int code);

private:
    struct Question {
        DownloadTask* task;
        int type;
    };
    void ask(DownloadTask* task, int type);
    void askNext();
    void accept(DownloadTask* task, bool askOnConflict);
    void prompt(int type, const QString& text);
    void onWillTerminate();

    std::unique_ptr<DownloadListener> m_listener;
    std::unique_ptr<DownloadManager> m_downloadManager;
    std::vector<TaskState> m_incompletedList;
    std::vector<TaskState> m_completedList;
    DownloadAgentDelegate* m_delegate = nullptr;
    // Proposed tasks waiting for an answer, the front one being asked; the
    // agent owns them.
    std::deque<Question> m_questions;
    bool m_asking = false;
    DownloadTask* m_accepting = nullptr;
    bool m_acceptingAsked = false;
    int m_terminateObserver = 0;
};
