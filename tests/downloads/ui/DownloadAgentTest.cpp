/*
 * Drives the download agent as the user interface does: proposals, answers and task events go in,
 * and the task lists and recorded delegate calls are checked. Most tests allow no running
 * downloads, so tasks placed in the manager's queues stay put and lists, prompts and questions can
 * be checked without a server. Two tip switches in the user defaults decide whether a new task is
 * asked about and whether a finished one is announced. The last test downloads from the test peer,
 * ends the agent midway and resumes with a new one.
 */
#include "downloads/ui/DownloadAgent.h"

#include "downloads/ui/DownloadAgentDelegate.h"
#include "platform/ui/Application.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/UserDefaults.h"
#include "foundation/files/VqFileUtil.h"

#include <QFileInfo>
#include "tests/downloads/engine/ManagerTestSupport.h"

namespace {

using namespace dltest;

// Every delegate call as a line.
class RecordingDelegate : public DownloadAgentDelegate {
public:
    void upgradePackageDownloaded(const QString& name) override { calls << QStringLiteral("upgrade ") + name; }
    void showPromptForActionType(int type, const QString& text) override { calls << QStringLiteral("prompt %1 ").arg(type) + text; }
    void askForActionType(int type, const QString& name) override { calls << QStringLiteral("ask %1 ").arg(type) + name; }
    // Row and full refreshes are kept apart from the calls, so comparisons of prompts are not
    // disturbed by them.
    void refreshAtIndex(int row) override { rows.push_back(row); }
    void refresh() override { ++refreshes; }
    QStringList calls;
    std::vector<int> rows;
    int refreshes = 0;
};

// The agent brings its own manager, so the base class's manager pointer stays empty and its
// teardown finds no queues to walk.
class DownloadAgentTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // The tip switches live in shared defaults and would otherwise carry over from one test to
        // the next.
        ui::UserDefaults::standard().reset();
        // Nothing starts unless a test says so: tasks stay where they are put.
        downloadSettings(QStringLiteral("ConnectionTimeout=3600\nConcurrentTaskNum=0\n"));
        // Created last, when the data root and the settings are already in place.
        agent = DownloadAgent::standardDownloadAgent();
    }
    void TearDown() override
    {
        // The agent and its manager go first, while the data root and the settings they work with
        // still exist.
        agent.reset();
        ui::UserDefaults::standard().reset();
        ManagerTest::TearDown();
    }
    void tips(bool newTask, bool finish)
    {
        ui::UserDefaults::standard().setBool(newTask, QStringLiteral("DownloadNewTaskTip"));
        ui::UserDefaults::standard().setBool(finish, QStringLiteral("DownloadFinishTip"));
    }
    void propose(const QString& address, const QString& name)
    {
        // The name travels inside a Content-Disposition value, as it would in a server's response.
        agent->addTask(address, QString(), 0, QStringLiteral("attachment; filename=") + name, false, QString(), QString(), QString());
    }
    // A task placed straight into a queue of the agent's manager.
    DownloadTask* place(int queue, uint32_t id, const QString& name)
    {
        // The id is free to choose, which lets a test place tasks out of order. The size of 0
        // means that it is unknown.
        auto* task = new DownloadTask(id, QStringLiteral("http://h.invalid/") + name, QString(), QString(), QString(),
            QString(), 0, downloads, 102400, false, false, QString());
        // Sets the exact name, whatever the constructor derived from the address.
        task->m_fileInfo.m_fileName = name;
        // From here on the queue owns the task, so tests do not delete it.
        EXPECT_TRUE(agent->downloadManager()->queue(queue)->append(task));
        return task;
    }
    QStringList names(const std::vector<TaskState>& list) const
    {
        QStringList out;
        for (const TaskState& state : list)
            out << state.fileName();
        return out;
    }
    std::shared_ptr<DownloadAgent> agent;
    RecordingDelegate delegate;
};

TEST_F(DownloadAgentTest, ListsShowRunningThenWaitingTasksOldestFirst)
{
    // Tasks are added as 7, 3, 5 and then 2. The running task from queue 0 comes first, followed
    // by the waiting ones from queue 1 in order of id, not of insertion.
    DownloadTask* seven = place(1, 7, "seven");
    place(1, 3, "three");
    place(1, 5, "five");
    DownloadTask* two = place(0, 2, "two");
    place(4, 9, "done");
    // The agent's lists are refreshed by this call; tasks placed directly into a queue do not
    // announce themselves.
    agent->updateTaskList();
    EXPECT_EQ(names(agent->incompletedList()), QStringList({ "two", "three", "five", "seven" }));
    EXPECT_EQ(names(agent->completedList()), QStringList({ "done" }));
    // The index counts through the joined list, running and waiting tasks together; a null task
    // gives -1.
    EXPECT_EQ(agent->findDownloadingTaskIndex(seven), 3);
    EXPECT_EQ(agent->findDownloadingTaskIndex(nullptr), -1);
    EXPECT_FALSE(agent->isItemListEmpty());

    // Speed: only while running, and only from a fresh sample.
    for (DownloadTask* task : { seven, two }) {
        // Both tasks get the same speed and sample time, so the different results come from their
        // queues alone.
        task->m_speed = 5000;
        task->m_lastSampleTime = platform::Clock::monotonic();
    }
    // These states are built once and read again after the task and the clock have changed. They
    // must show the task's current values, not those from the moment they were built.
    const TaskState running(two), waiting(seven);
    EXPECT_EQ(running.speed(), 5000.0f);
    EXPECT_EQ(waiting.speed(), 0.0f);
    // After 31 seconds without a new sample the stored 5,000 no longer counts as current, and the
    // speed reads 0.
    platform::Clock::advance(31);
    EXPECT_EQ(running.speed(), 0.0f);

    // The count is capped by a known size only.
    two->m_fileInfo.m_displaySize = 150;
    EXPECT_EQ(running.downloadedSize(), 150u);
    two->m_fileInfo.m_fileSize = 100;
    EXPECT_EQ(running.downloadedSize(), 100u);
    // fullPath() gives the folder with its trailing slash and without the file name, so callers
    // join the two.
    EXPECT_EQ(running.fullPath() + running.fileName(), downloads + QStringLiteral("two"));
    EXPECT_EQ(running.status(), 0);
}

TEST_F(DownloadAgentTest, DeletingKeepsTheFilesOfFinishedAndWaitingTasks)
{
    ASSERT_TRUE(createDirectory(downloads));
    place(4, 1, "done.bin");
    place(1, 2, "waiting.bin");
    ASSERT_TRUE(writeBytes(downloads + "done.bin", "done"));
    ASSERT_TRUE(writeBytes(downloads + "waiting.bin", "part"));
    agent->updateTaskList();
    // A path that matches no task changes neither list.
    agent->deleteTask(downloads + "nothing.bin");
    EXPECT_EQ(agent->incompletedList().size() + agent->completedList().size(), 2u);
    agent->deleteTask(downloads + "done.bin");
    agent->deleteTask(downloads + "waiting.bin");
    EXPECT_TRUE(agent->isItemListEmpty());
    EXPECT_TRUE(fileExists(downloads + "done.bin"));
    EXPECT_TRUE(fileExists(downloads + "waiting.bin"));
}

TEST_F(DownloadAgentTest, FinishedAndFailedTasksPromptByKind)
{
    agent->setDelegate(&delegate);
    // Queue 4 holds finished tasks and queue 3 failed ones; events 16 and 17 announce the two
    // outcomes.
    DownloadTask* upgrade = place(4, 1, "new.ipa");
    upgrade->m_isUpgradeTask = true;
    DownloadTask* plain = place(4, 2, "plain.zip");
    DownloadTask* failed = place(3, 3, "bad.zip");
    tips(false, true);
    agent->onTaskEvent(upgrade, 16);
    EXPECT_EQ(delegate.calls, QStringList({ "upgrade new.ipa" }));
    agent->onTaskEvent(plain, 16);
    EXPECT_EQ(delegate.calls.back(), "prompt 3 plain.zip");
    // With the finish tip off, a plain finished task no longer prompts, but the list is still
    // refreshed: two full refreshes have been counted by now.
    tips(false, false);
    delegate.calls.clear();
    agent->onTaskEvent(plain, 16);
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_EQ(delegate.refreshes, 2);

    // Memory and file system failures share prompt 9, which shows the file name, while a network
    // failure uses prompt 8 with the task's status text. Both switches are off here, so failures
    // are shown regardless of them.
    const std::pair<uint32_t, const char*> failures[] = {
        { DownloadTask::NoMemory, "prompt 9 bad.zip" }, { DownloadTask::FileSystemError, "prompt 9 bad.zip" },
        { DownloadTask::NetworkError, "prompt 8 server gone" },
    };
    for (const auto& [status, line] : failures) {
        failed->m_status = status;
        failed->m_statusText = QStringLiteral("server gone");
        agent->onTaskEvent(failed, 17);
        EXPECT_EQ(delegate.calls.back(), QString::fromLatin1(line));
    }
    delegate.calls.clear();
    // Neither a failure event without a task nor event 22 may produce a message.
    agent->onTaskEvent(nullptr, 17);
    agent->onTaskEvent(plain, 22);
    EXPECT_TRUE(delegate.calls.isEmpty());
}

TEST_F(DownloadAgentTest, NewTasksAreAcceptedUnaskedOrAskedByTheTipSwitch)
{
    // With the new-task tip off, the proposal is accepted without a question, even though no
    // delegate is set.
    tips(false, false);
    propose("http://h.invalid/a.zip", "a.zip");
    agent->updateTaskList();
    ASSERT_EQ(names(agent->incompletedList()), QStringList({ "a.zip" }));
    EXPECT_EQ(agent->incompletedList()[0].fullPath(), DownloadAgent::getDownloadCacheDirectory() + "/");

    // Switch on without anyone to ask: the task is dropped.
    tips(true, false);
    propose("http://h.invalid/b.zip", "b.zip");
    EXPECT_EQ(agent->incompletedList().size(), 1u);
    EXPECT_EQ(agent->candidateTask(), nullptr);

    // No question held: answers do nothing.
    agent->setDelegate(&delegate);
    // The delegate is attached after the drop, so there is no question waiting. No answer may
    // reach a task or trigger a prompt.
    for (int answer : { 0, 1, 2 })
        agent->actForCandidateTask(answer);
    EXPECT_TRUE(delegate.calls.isEmpty());
}

TEST_F(DownloadAgentTest, QuestionsAreAskedOneAtATimeAndEachAnswerActsOnItsOwnTask)
{
    agent->setDelegate(&delegate);
    tips(true, false);
    propose("http://h.invalid/first.zip", "first.zip");
    propose("http://h.invalid/second.zip", "second.zip");
    // The second proposal waits; its question is put when the first has been answered.
    EXPECT_EQ(delegate.calls, QStringList({ "ask 0 first.zip" }));
    agent->actForCandidateTask(7); // not an answer: the question stays
    EXPECT_EQ(agent->candidateTask()->m_fileInfo.m_fileName, "first.zip");
    // Discarding the first task brings up the next question at once, so the answer below belongs
    // to second.zip.
    agent->actForCandidateTask(DownloadAgent::Discard);
    EXPECT_EQ(delegate.calls.back(), "ask 0 second.zip");
    agent->actForCandidateTask(DownloadAgent::AcceptNew);
    EXPECT_EQ(delegate.calls.back(), "prompt 6 second.zip");
    EXPECT_EQ(names(agent->incompletedList()), QStringList({ "second.zip" }));
    EXPECT_EQ(agent->candidateTask(), nullptr);

    // The same address again: the clash question, then the manager's own name.
    propose("http://h.invalid/second.zip", "second.zip");
    agent->actForCandidateTask(DownloadAgent::AcceptNew);
    EXPECT_EQ(delegate.calls.back(), "ask 2 second.zip");
    // This answer accepts the task despite the clash and lets the manager pick a free name,
    // second(1).zip.
    agent->actForCandidateTask(DownloadAgent::AcceptResolving);
    EXPECT_EQ(names(agent->incompletedList()), QStringList({ "second.zip", "second(1).zip" }));

    // Another address with the same file: asked like a clash (event 25).
    propose("http://h.invalid/other/second.zip", "second.zip");
    agent->actForCandidateTask(DownloadAgent::AcceptNew);
    EXPECT_EQ(delegate.calls.back(), "ask 2 second.zip");
    agent->actForCandidateTask(DownloadAgent::Discard);
    EXPECT_EQ(agent->incompletedList().size(), 2u);
}

TEST_F(DownloadAgentTest, AnAcceptanceRefusedWithoutAQuestionEndsTheTaskWithABubble)
{
    agent->setDelegate(&delegate);
    tips(true, false);
    propose("http://h.invalid/a.zip", "a.zip");
    // Set after the proposal, so only the acceptance meets a failing disk query. The refusal
    // raises no new question, so the task must be dropped and not left as the candidate.
    setFreeDiskSpaceProbe([](FileSystemInfo& info, const QString&) {
        info.kind = 2;
        return false;
    });
    agent->actForCandidateTask(DownloadAgent::AcceptNew);
    EXPECT_TRUE(delegate.calls.back().startsWith("prompt 8 ")) << delegate.calls.join("|").toStdString();
    EXPECT_EQ(agent->candidateTask(), nullptr);
    EXPECT_TRUE(agent->isItemListEmpty());
}

TEST_F(DownloadAgentTest, TheTerminateNoticeSavesADownloadThatResumesByParts)
{
    // One slot replaces the 0 from SetUp, as this test needs a download that really runs.
    downloadSettings(QStringLiteral("ConnectionTimeout=3600\nConcurrentTaskNum=1\n"));
    startPeer();
    tips(false, false);
    agent->setDelegate(&delegate);
    // The throttle slows the answer down, so the agent can be stopped with part of the 600,000
    // bytes received.
    agent->addTask(url("/dl/file/big.bin?size=600000&throttle=200000"));
    ASSERT_TRUE(drive([&] {
        // The lists are refreshed on each poll, since the condition reads them and not the
        // manager's queues. The emptiness check has to come before the first element is read.
        agent->updateTaskList();
        return !agent->incompletedList().empty() && agent->incompletedList()[0].downloadedSize() > 0;
    })) << (agent->incompletedList().empty() ? -1 : agent->incompletedList()[0].status()) << " " << delegate.calls.join("|").toStdString();
    EXPECT_FALSE(delegate.rows.empty());
    const QString path = agent->incompletedList()[0].fullPath() + agent->incompletedList()[0].fileName();
    // The built-in "Download" path is relative: the download goes to the cache folder.
    EXPECT_EQ(path, DownloadAgent::getDownloadCacheDirectory() + "/big.bin");
    // The notice makes the agent save its state before it is released. The path was taken
    // beforehand because the list goes away with the agent.
    ui::NotificationCenter::defaultCenter().post(QString::fromLatin1(ui::ApplicationWillTerminateNotification));
    agent.reset();
    const uint64_t kept = QFileInfo(path).size();
    EXPECT_GT(kept, 0u);

    // The next start finds the task suspended and fetches only the rest.
    agent = DownloadAgent::standardDownloadAgent();
    agent->updateTaskList();
    ASSERT_EQ(names(agent->incompletedList()), QStringList({ "big.bin" }));
    EXPECT_EQ(agent->incompletedList()[0].status(), 2);
    // Requests already logged by the first run are counted, so the first one of the resumed run
    // can be found by index.
    const size_t before = requests().size();
    agent->startTask(path);
    ASSERT_TRUE(drive([&] { agent->updateTaskList(); return !agent->completedList().empty(); }));
    // The whole file is compared, which shows that the bytes kept from the first run and those
    // fetched later meet without a gap or an overlap.
    EXPECT_EQ(readBytes(path), pattern(600000));
    const std::vector<LoggedRequest> later = requests();
    ASSERT_GT(later.size(), before);
    // A range starting at 0 would mean that the kept bytes were being fetched again.
    EXPECT_FALSE(later[before].header("Range").startsWith("bytes=0-")) << later[before].header("Range").toStdString();
}

} // namespace
