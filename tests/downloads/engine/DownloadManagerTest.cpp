/*
 * Checks what the manager decides about names, queues, slots and events without any transfer
 * taking place. A test writes its settings, calls make() and takes tasks through two steps: a
 * response is proposed to the listener, then acceptTask either queues the task or refuses it with
 * an event code that asks the user something. Passing true lets the manager ask, and passing false
 * gives the user's consent. Results are read from listener.codes, the queues and the files on
 * disk. Tests that loop over settings drop the manager and empty the config folder between rounds.
 */
#include "tests/downloads/engine/ManagerTestSupport.h"

#include "foundation/files/VqFileUtil.h"

using namespace dltest;

namespace {

// The manager's decisions, on tasks that never reach a server: connections
// open only once the clock moves past the start delay, and it does not move.
class DownloadManagerTest : public ManagerTest {
protected:
    // Announces a response as the browser would and returns the proposed task, which is the last
    // one the listener recorded. The directory is replaced by the test's own, so that clashes
    // depend on files the test placed. A length of 0 means that the size is unknown.
    DownloadTask* propose(const QString& address, uint64_t length = 0, const QString& name = QString())
    {
        const QString disposition = name.isEmpty() ? QString() : QStringLiteral("filename=") + name;
        manager->addTaskForResponse(address, QString(), QString(), disposition, QString(), int64_t(length), false, QString());
        DownloadTask* task = listener.proposed.back();
        task->m_fileInfo.setDirectory(downloads);
        return task;
    }
    // Proposes and accepts where no question is expected; a refusal prints the event codes so far.
    // The task is returned even then, because EXPECT does not stop the test.
    DownloadTask* accept(const QString& address, uint64_t length = 0, const QString& name = QString())
    {
        DownloadTask* task = propose(address, length, name);
        EXPECT_TRUE(manager->acceptTask(task, true)) << ::testing::PrintToString(listener.codes);
        listener.taken(task);
        return task;
    }
    std::vector<DownloadTask*> queueOf(int number) const { return manager->queue(number)->tasks(); }
    // The content differs from anything a download would write, so a test can tell whether the
    // file was touched. A failed ASSERT leaves only this helper, not the calling test.
    void placeFile(const QString& name, const QByteArray& bytes = "foreign")
    {
        ASSERT_TRUE(createDirectory(downloads));
        ASSERT_TRUE(writeBytes(downloads + name, bytes));
    }
};

TEST_F(DownloadManagerTest, SameUrlDownloadsAreNumberedFromTheFirstName)
{
    make();
    const QString address = QStringLiteral("http://h.invalid/a.zip");
    DownloadTask* first = accept(address);
    EXPECT_EQ(first->m_fileInfo.m_fileName, QStringLiteral("a.zip"));

    // Code 5 is the question about a URL that is already listed. The refusal leaves the proposal
    // alive, so the same task can be accepted by the second call.
    DownloadTask* second = propose(address);
    EXPECT_FALSE(manager->acceptTask(second, true));
    EXPECT_EQ(listener.codes.back(), 5);
    EXPECT_EQ(second->m_queueIndex, 5);
    ASSERT_TRUE(manager->acceptTask(second, false));
    EXPECT_EQ(second->m_fileInfo.m_fileName, QStringLiteral("a(1).zip"));
    // Accepted again from another screen: still counted from "a.zip".
    DownloadTask* third = propose(address);
    ASSERT_TRUE(manager->acceptTask(third, false));
    EXPECT_EQ(third->m_fileInfo.m_fileName, QStringLiteral("a(2).zip"));

    // Without an extension the number goes to the end of the name.
    DownloadTask* plain = accept(QStringLiteral("http://h.invalid/dir/name"));
    EXPECT_EQ(plain->m_fileInfo.m_fileName, QStringLiteral("name"));
    DownloadTask* again = propose(QStringLiteral("http://h.invalid/dir/name"));
    ASSERT_TRUE(manager->acceptTask(again, false));
    EXPECT_EQ(again->m_fileInfo.m_fileName, QStringLiteral("name(1)"));
}

TEST_F(DownloadManagerTest, ForeignFilesAreNeverWrittenOverUnasked)
{
    make();
    // With a.zip and a(1).zip taken on disk, the first free numbered name is a(2).zip.
    placeFile(QStringLiteral("a.zip"));
    placeFile(QStringLiteral("a(1).zip"));
    const QString address = QStringLiteral("http://h.invalid/a.zip");
    DownloadTask* first = propose(address);
    EXPECT_FALSE(manager->acceptTask(first, true));
    // Code 6 is the question about a file that already exists. The proposal now counts as asked,
    // and the last step of this test relies on it.
    EXPECT_EQ(listener.codes.back(), 6);
    // Accepted past the same-URL question only: a free name.
    DownloadTask* other = propose(QStringLiteral("http://h.invalid/a.zip?mirror=2"));
    ASSERT_TRUE(manager->acceptTask(other, false));
    EXPECT_EQ(other->m_fileInfo.m_fileName, QStringLiteral("a(2).zip"));
    DownloadTask* same = propose(QStringLiteral("http://h.invalid/a.zip?mirror=2"));
    EXPECT_FALSE(manager->acceptTask(same, true));
    EXPECT_EQ(listener.codes.back(), 5);
    // a(2).zip belongs to the task accepted before, though nothing has been downloaded, so
    // counting has to look at listed tasks as well as at the disk.
    ASSERT_TRUE(manager->acceptTask(same, false));
    EXPECT_EQ(same->m_fileInfo.m_fileName, QStringLiteral("a(3).zip"));
    EXPECT_EQ(readBytes(downloads + QStringLiteral("a.zip")), QByteArray("foreign"));
    EXPECT_EQ(readBytes(downloads + QStringLiteral("a(1).zip")), QByteArray("foreign"));

    // "Yes" to the question about the existing file writes over it.
    ASSERT_TRUE(manager->acceptTask(first, false));
    // The same false that numbered the other tasks overwrites here, because this task had been
    // refused with code 6 before. The old file is removed at acceptance, and a(1).zip, which
    // nobody asked about, stays.
    EXPECT_EQ(first->m_fileInfo.m_fileName, QStringLiteral("a.zip"));
    EXPECT_FALSE(QFile::exists(downloads + QStringLiteral("a.zip")));
    EXPECT_EQ(readBytes(downloads + QStringLiteral("a(1).zip")), QByteArray("foreign"));
}

TEST_F(DownloadManagerTest, ReplaceWithoutAskingStillAsksAboutAnExistingFile)
{
    downloadSettings(QStringLiteral("TaskCreationNotice=2\nConnectionTimeout=3600\n"));
    make();
    DownloadTask* first = accept(QStringLiteral("http://h.invalid/r.pdf"));
    DownloadTask* sameUrl = propose(QStringLiteral("http://h.invalid/r.pdf"));
    // With this setting a repeated URL raises no question even though true is passed; the new task
    // is simply numbered.
    ASSERT_TRUE(manager->acceptTask(sameUrl, true));
    EXPECT_EQ(sameUrl->m_fileInfo.m_fileName, QStringLiteral("r(1).pdf"));
    // Another URL writing the same file replaces the listed task.
    DownloadTask* samePath = propose(QStringLiteral("http://h.invalid/other/r.pdf"));
    ASSERT_TRUE(manager->acceptTask(samePath, true));
    EXPECT_TRUE(listener.saw(22));
    // The path now belongs to the new task. The pointer in first dangles from here on and must not
    // be read.
    EXPECT_EQ(manager->findTaskByPath(downloads + QStringLiteral("r.pdf"), nullptr), samePath);
    (void)first; // deleted by the replacement
    placeFile(QStringLiteral("new.pdf"));
    // No task owns this file, so the setting does not cover it and the question with code 6 still
    // comes.
    DownloadTask* onDisk = propose(QStringLiteral("http://h.invalid/new.pdf"));
    EXPECT_FALSE(manager->acceptTask(onDisk, true));
    EXPECT_EQ(listener.codes.back(), 6);

    // Without the setting, the same path is a question (25).
    downloadSettings(QStringLiteral("TaskCreationNotice=0\nConnectionTimeout=3600\n"));
    // The manager is not rebuilt after the settings change, so the new value has to reach the
    // living one.
    DownloadTask* asked = propose(QStringLiteral("http://h.invalid/third/r.pdf"));
    EXPECT_FALSE(manager->acceptTask(asked, true));
    EXPECT_EQ(listener.codes.back(), 25);
}

// Sizes 300, 900, 100, 900 at 50, 0, 50, 0 percent: ties everywhere.
void shapeTasks(const std::vector<DownloadTask*>& tasks)
{
    // 150 of 300 and 50 of 100 give the two 50 percent tasks; tasks 1 and 3 stay at 0 of 900.
    tasks[0]->m_fileInfo.m_displaySize = 150;
    tasks[2]->m_fileInfo.m_displaySize = 50;
}
// The position here is the task's index in the expected tables of both policy tests.
const uint64_t kSizes[] = { 300, 900, 100, 900 };

TEST_F(DownloadManagerTest, PoliciesPickTheNextTaskToStart)
{
    // Indexed by policy, each value being a position in kSizes. Policy 3 expects task 3: tasks 1
    // and 3 are both 900 with no progress, and the later one wins. Policy 4 expects task 2, the
    // only one of size 100. Policy 2 expects task 0, which has the same progress as task 2 but
    // came first.
    const int expected[] = { 0, 0, 0, 3, 2 };
    for (int policy = 0; policy <= 4; ++policy) {
        dropManager();
        // The queue files lie below this folder, so without this step the next manager would load
        // the last round's tasks.
        removeDirectoryContents(root() + QStringLiteral("Documents/BrisendaConfig"));
        downloadSettings(QStringLiteral("ConcurrentTaskNum=1\nRunTaskAlgorithm=%1\nConnectionTimeout=3600\n").arg(policy));
        make();
        // Takes the only slot, so the four tasks that follow have to wait and can be shaped before
        // one of them is chosen.
        DownloadTask* blocker = accept(QStringLiteral("http://h.invalid/p%1-blocker.bin").arg(policy), 10);
        ASSERT_EQ(blocker->m_queueIndex, DownloadManager::InProgress);
        std::vector<DownloadTask*> tasks;
        for (uint64_t size : kSizes)
            tasks.push_back(accept(QStringLiteral("http://h.invalid/p%1-%2.bin").arg(policy).arg(tasks.size()), size));
        shapeTasks(tasks);
        // Suspending the blocker frees its slot, and the manager fills it at once by the policy
        // under test.
        manager->suspendTask(blocker);
        const std::vector<DownloadTask*> running = queueOf(DownloadManager::InProgress);
        ASSERT_EQ(running.size(), 1u);
        EXPECT_EQ(running[0], tasks[expected[policy]]) << "policy " << policy;
    }
}

TEST_F(DownloadManagerTest, PoliciesPickTheTaskThatGivesWayToAForcedStart)
{
    // The counterpart to the table above: under policy 3 the smallest task, number 2, gives way,
    // and under policy 4 one of the largest does, again the later of the two equals.
    const int expected[] = { 3, 3, 0, 2, 3 };
    for (int policy = 0; policy <= 4; ++policy) {
        dropManager();
        removeDirectoryContents(root() + QStringLiteral("Documents/BrisendaConfig"));
        // Four slots for four tasks: all of them run, and the extra one finds no room.
        downloadSettings(QStringLiteral("ConcurrentTaskNum=4\nRunTaskAlgorithm=%1\nConnectionTimeout=3600\n").arg(policy));
        make();
        std::vector<DownloadTask*> tasks;
        for (uint64_t size : kSizes)
            tasks.push_back(accept(QStringLiteral("http://h.invalid/g%1-%2.bin").arg(policy).arg(tasks.size()), size));
        shapeTasks(tasks);
        DownloadTask* extra = accept(QStringLiteral("http://h.invalid/g%1-extra.bin").arg(policy), 10);
        ASSERT_EQ(extra->m_queueIndex, DownloadManager::Waiting);
        // An unforced start does not push a running task aside, so with all slots taken nothing
        // moves.
        manager->startTaskAt(DownloadManager::Waiting, 0, false);
        EXPECT_EQ(extra->m_queueIndex, DownloadManager::Waiting);
        manager->startTaskAt(DownloadManager::Waiting, 0, true);
        EXPECT_EQ(extra->m_queueIndex, DownloadManager::InProgress);
        EXPECT_EQ(tasks[expected[policy]]->m_queueIndex, DownloadManager::Waiting) << "policy " << policy;
        // A forced start exchanges tasks and does not raise the number running above the limit.
        EXPECT_EQ(queueOf(DownloadManager::InProgress).size(), 4u);
    }
}

TEST_F(DownloadManagerTest, ConnectionsPerTaskAreOneToFive)
{
    // Values out of range are brought to the nearest bound: 0 becomes 1 and 9 becomes 5.
    const struct {
        const char* setting;
        int threads;
    } cases[] = { { "0", 1 }, { "3", 3 }, { "9", 5 } };
    for (const auto& c : cases) {
        dropManager();
        removeDirectoryContents(root() + QStringLiteral("Documents/BrisendaConfig"));
        downloadSettings(QStringLiteral("ThreadNumPerTask=%1\nConnectionTimeout=3600\n").arg(QString::fromLatin1(c.setting)));
        make();
        // The count is read from the task, which gets it when it is accepted, so each setting
        // needs a new manager and a new task.
        DownloadTask* task = accept(QStringLiteral("http://h.invalid/t%1.bin").arg(QString::fromLatin1(c.setting)));
        EXPECT_EQ(task->m_threadNum, c.threads) << c.setting;
    }
}

TEST_F(DownloadManagerTest, ConcurrencyFollowsTheSettingLive)
{
    downloadSettings(QStringLiteral("ConcurrentTaskNum=2\nConnectionTimeout=3600\n"));
    make();
    for (int i = 0; i < 3; ++i)
        accept(QStringLiteral("http://h.invalid/c%1.bin").arg(i));
    EXPECT_EQ(queueOf(DownloadManager::InProgress).size(), 2u);
    EXPECT_EQ(queueOf(DownloadManager::Waiting).size(), 1u);
    CSettingManager::instance()->setValue(39, QStringLiteral("3"));
    // The queues are checked right after this call with nothing pumped in between, so the waiting
    // task has to start within it or within setValue.
    CSettingManager::instance()->notifyListeners();
    EXPECT_EQ(queueOf(DownloadManager::InProgress).size(), 3u);
    EXPECT_TRUE(queueOf(DownloadManager::Waiting).empty());
    // A lower limit stops nothing.
    CSettingManager::instance()->setValue(39, QStringLiteral("1"));
    CSettingManager::instance()->notifyListeners();
    EXPECT_EQ(queueOf(DownloadManager::InProgress).size(), 3u);
}

TEST_F(DownloadManagerTest, CompletedQueueCapAndCompletionChecks)
{
    // A cap of 2 drops the oldest of three finished tasks. Caps of 1 and 0 drop nothing, so all
    // three stay.
    const struct {
        int cap;
        size_t kept;
    } cases[] = { { 2, 2 }, { 1, 3 }, { 0, 3 } };
    for (const auto& c : cases) {
        dropManager();
        removeDirectoryContents(root() + QStringLiteral("Documents/BrisendaConfig"));
        downloadSettings(QStringLiteral("MaxRecordNum=%1\nConcurrentTaskNum=5\nConnectionTimeout=3600\n").arg(c.cap));
        make();
        std::vector<DownloadTask*> tasks;
        for (int i = 0; i < 3; ++i)
            tasks.push_back(accept(QStringLiteral("http://h.invalid/m%1-%2.bin").arg(c.cap).arg(i), 10));
        for (DownloadTask* t : tasks) {
            // Completion compares the bytes counted with the size announced, here 10, so the count
            // is filled in by hand first.
            t->m_fileInfo.m_finishedSize = 10;
            manager->completeTask(t);
        }
        ASSERT_EQ(queueOf(DownloadManager::Completed).size(), c.kept) << "cap " << c.cap;
        EXPECT_EQ(queueOf(DownloadManager::Completed).front(), tasks.back()); // newest first
    }
    // Bytes that do not add up fail the task instead of leaving it running.
    DownloadTask* short_ = accept(QStringLiteral("http://h.invalid/short.bin"), 100);
    // One byte short of 100. The task goes to the troubled queue with status 4, the status of a
    // file system error.
    short_->m_fileInfo.m_finishedSize = 99;
    manager->completeTask(short_);
    EXPECT_EQ(short_->m_queueIndex, DownloadManager::InTrouble);
    EXPECT_EQ(short_->m_status, 4u);
}

TEST_F(DownloadManagerTest, AFileSystemFailureStartsNoOtherTask)
{
    downloadSettings(QStringLiteral("ConcurrentTaskNum=1\nConnectionTimeout=3600\n"));
    make();
    DownloadTask* running = accept(QStringLiteral("http://h.invalid/f1.bin"));
    DownloadTask* waiting = accept(QStringLiteral("http://h.invalid/f2.bin"));
    // failTask decides by the status it finds, so the status has to be set before the call.
    running->m_status = 4;
    manager->failTask(running);
    EXPECT_EQ(running->m_queueIndex, DownloadManager::InTrouble);
    EXPECT_EQ(waiting->m_queueIndex, DownloadManager::Waiting);
    // A network failure gives the slot on.
    manager->startTaskAt(DownloadManager::InTrouble, 0, true);
    ASSERT_EQ(running->m_queueIndex, DownloadManager::InProgress);
    running->m_status = 3;
    manager->failTask(running);
    EXPECT_EQ(waiting->m_queueIndex, DownloadManager::InProgress);
}

TEST_F(DownloadManagerTest, EventsOfStopAndStartRequests)
{
    make();
    DownloadTask* running = accept(QStringLiteral("http://h.invalid/e1.bin"));
    // Size unknown: probing, still segmentable, so it can be suspended.
    manager->stopTaskAt(DownloadManager::InProgress, 0);
    EXPECT_EQ(running->m_queueIndex, DownloadManager::Suspended);
    EXPECT_EQ(listener.codes.back(), 19);
    // Stopping a task that is already suspended changes nothing but is still answered, with code
    // 14.
    manager->stopTaskAt(DownloadManager::Suspended, 0);
    EXPECT_EQ(listener.codes.back(), 14);
    manager->startTaskAt(DownloadManager::Suspended, 0, false);
    EXPECT_EQ(listener.codes.back(), 18);
    // A task that cannot continue by ranges is not suspended on request: event 10 comes instead
    // and the task keeps running. The next call depends on that, since it finds the task still at
    // position 0 of the running queue and gets 13.
    running->m_segmentInfo.m_isSegmentable = false;
    manager->stopTaskAt(DownloadManager::InProgress, 0);
    EXPECT_EQ(listener.codes.back(), 10);
    manager->startTaskAt(DownloadManager::InProgress, 0, false);
    EXPECT_EQ(listener.codes.back(), 13);
    const size_t before = listener.codes.size();
    // Neither position 7 of an empty queue nor a queue numbered 9 exists. Such requests are
    // dropped without an event.
    manager->startTaskAt(DownloadManager::Waiting, 7, false);
    manager->stopTaskAt(9, 0);
    EXPECT_EQ(listener.codes.size(), before);
}

TEST_F(DownloadManagerTest, RefusedAddressesAndMissingStorageCreateNothing)
{
    make();
    // Building the manager already produces events from the load, so they are cleared before
    // silence can be checked.
    listener.codes.clear();
    // The scheme is matched without regard to case, as the upper-case EXT shows.
    for (const char* address : { "", "ext:startpage", "EXT:x", "zuduzeruv#abc" })
        manager->addTask(QString::fromLatin1(address), QString(), QString(), true);
    EXPECT_TRUE(listener.codes.empty());
    // A probe that returns false stands for storage that cannot be examined. Not even a proposal
    // is made then.
    setFreeDiskSpaceProbe([](FileSystemInfo& info, const QString&) {
        info.kind = 2;
        return false;
    });
    manager->addTask(QStringLiteral("http://h.invalid/x.bin"), QString(), QString(), true);
    EXPECT_TRUE(listener.codes.empty());
    // Null removes the test's probe. It is set for the whole process, so leaving it in place would
    // affect later tests.
    setFreeDiskSpaceProbe(nullptr);
    manager->addTask(QStringLiteral("http://h.invalid/x.bin"), downloads, QStringLiteral("given.bin"), true);
    // Code 3 announces a proposal. The given folder and name are used as they are instead of being
    // derived from the address.
    ASSERT_EQ(listener.codes, std::vector<int> { 3 });
    EXPECT_EQ(listener.proposed.back()->m_fileInfo.m_fileName, QStringLiteral("given.bin"));
    EXPECT_EQ(listener.proposed.back()->m_fileInfo.m_savePath, downloads);
}

TEST_F(DownloadManagerTest, LoadingSuspendsWhatRanOrWaited)
{
    const QString folder = root() + QStringLiteral("Documents/BrisendaConfig/Download/");
    ASSERT_TRUE(createDirectory(folder));
    // The UTF-8 bytes of U+FFFF, which separate the fields in the queue files.
    const QByteArray sep("\xEF\xBF\xBF");
    // The lines hold just an id and an address. Fields absent at the end of a line do not keep the
    // task from loading.
    ASSERT_TRUE(writeBytes(folder + QStringLiteral("dl_inprogress_tasks.ini"), "41" + sep + "http://h.invalid/run.bin" + sep + "\n"));
    ASSERT_TRUE(writeBytes(folder + QStringLiteral("dl_waiting_tasks.ini"), "42" + sep + "http://h.invalid/wait.bin" + sep + "\n"));
    make();
    ASSERT_EQ(queueOf(DownloadManager::Suspended).size(), 2u);
    // Running tasks come before waiting ones in the suspended queue, so 41 stands first.
    EXPECT_EQ(queueOf(DownloadManager::Suspended)[0]->m_id, 41u);
    // All three files are already rewritten when make() returns. Otherwise the next load would
    // find the same tasks in two queues.
    EXPECT_EQ(readBytes(folder + QStringLiteral("dl_inprogress_tasks.ini")), QByteArray());
    EXPECT_EQ(readBytes(folder + QStringLiteral("dl_waiting_tasks.ini")), QByteArray());
    EXPECT_EQ(readBytes(folder + QStringLiteral("dl_suspended_tasks.ini")).count('\n'), 2);
    // New ids follow the largest one loaded.
    DownloadTask* next = propose(QStringLiteral("http://h.invalid/n.bin"));
    // The largest loaded id is 42, so counting goes on at 43.
    EXPECT_EQ(next->m_id, 43u);
}

TEST_F(DownloadManagerTest, AnUpgradePackageRunsAtOnceAndReplacesItsOldTask)
{
    downloadSettings(QStringLiteral("ConcurrentTaskNum=1\nConnectionTimeout=3600\n"));
    make();
    accept(QStringLiteral("http://h.invalid/busy.bin"));
    // Neither a file address nor an internal one may bring in a package; the queue still holds the
    // busy task alone.
    manager->addUpgradeTask(QStringLiteral("file:///etc/passwd"), 6);
    manager->addUpgradeTask(QStringLiteral("ext:startpage"), 6);
    EXPECT_EQ(queueOf(DownloadManager::InProgress).size(), 1u);
    manager->addUpgradeTask(QStringLiteral("http://h.invalid/pkg.ipa"), 6);
    // Two tasks run although the limit is 1: an upgrade does not wait for a slot.
    ASSERT_EQ(queueOf(DownloadManager::InProgress).size(), 2u);
    DownloadTask* upgrade = queueOf(DownloadManager::InProgress).back();
    EXPECT_TRUE(upgrade->m_isUpgradeTask);
    EXPECT_EQ(upgrade->m_fileInfo.m_savePath, cachesRoot() + QStringLiteral("VqDownloads/"));
    EXPECT_TRUE(CSettingManager::instance()->values().record.HasIncompletedUpgradeTask);
    // The same address again replaces the earlier upgrade task, so the count stays at 2 and the
    // pointer in upgrade is no longer valid.
    manager->addUpgradeTask(QStringLiteral("http://h.invalid/pkg.ipa"), 6);
    EXPECT_EQ(queueOf(DownloadManager::InProgress).size(), 2u);
    DownloadTask* again = queueOf(DownloadManager::InProgress).back();
    // Equal sizes let the completion check pass without a transfer, and completing the task clears
    // the flag in the settings.
    again->m_fileInfo.m_fileSize = again->m_fileInfo.m_finishedSize = 0;
    manager->completeTask(again);
    EXPECT_FALSE(CSettingManager::instance()->values().record.HasIncompletedUpgradeTask);
}

} // namespace
