/*
 * Runs whole downloads against a local peer whose behaviour each address selects through its
 * query: size, speed, odd range answers, redirects, cuts and stalls. A test writes its settings,
 * builds the manager, starts a task and lets drive() run until the task has completed or failed.
 * It then compares the file with the expected bytes and the peer's log with the requests that
 * should have been sent. Waiting times run on the platform clock, which tests push to just before
 * a deadline. For a resume the manager is dropped and built again, and the task turns up in the
 * suspended queue.
 */
#include "tests/downloads/engine/ManagerTestSupport.h"

#include <QSet>
#include <csignal>
#include <sys/resource.h>
#include <utime.h>

using namespace dltest;

namespace {

class DownloadPeerTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        startPeer();
    }
    // Downloads the address to its end; the task is then completed or failed.
    DownloadTask* fetch(const QString& address, const QString& referrer = QString(), bool isPost = false,
        const QString& body = QString())
    {
        // Built on first use, so a test can write its settings first and calls make() itself only
        // when it needs the manager earlier.
        if (!manager)
            make();
        DownloadTask* task = download(address, referrer, isPost, body);
        // A failed expectation does not stop here, so callers still have to check completed() for
        // themselves.
        EXPECT_TRUE(drive([&] { return finished(task); })) << qPrintable(address);
        return task;
    }
};

TEST_F(DownloadPeerTest, RequestsCarryTheRangeAcceptAndRefererRules)
{
    // A bare http host gains a slash, an http address without a host sends nothing, and the other
    // two go out unchanged.
    const struct {
        const char* referrer;
        const char* sent;
    } cases[] = {
        { "http://h", "http://h/" },
        { "http://", "" },
        { "https://h", "https://h" },
        { "http://h/page", "http://h/page" },
    };
    make();
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        // The case number in the query marks the requests of this round, because the peer's log
        // also holds those of earlier rounds.
        const QString address = url("/dl/file/r" + std::to_string(id) + ".bin?size=2000&case=" + std::to_string(id));
        DownloadTask* task = fetch(address, QString::fromLatin1(c.referrer));
        ASSERT_TRUE(completed(task)) << c.referrer;
        std::vector<LoggedRequest> sent;
        for (const LoggedRequest& r : requests()) {
            if (r.path.endsWith(QStringLiteral("case=%1").arg(id)))
                sent.push_back(r);
        }
        ASSERT_FALSE(sent.empty());
        // The first request asks for just 1,024 bytes, enough to learn the size and whether ranges
        // work.
        EXPECT_EQ(sent.front().header("Range"), QStringLiteral("bytes=0-1023"));
        EXPECT_EQ(sent.front().header("Accept"), QStringLiteral("*/*"));
        // Byte ranges count positions in what is sent, so a compressed answer would not fit the
        // plan.
        EXPECT_EQ(sent.front().header("Accept-Encoding"), QStringLiteral("identity"));
        EXPECT_EQ(sent.front().header("Referer"), QString::fromLatin1(c.sent)) << c.referrer;
        EXPECT_EQ(readBytes(task->fullPath()), pattern(2000));
    }
}

TEST_F(DownloadPeerTest, PostBodiesGoWithoutRangeInLatinOneWhenTheyFit)
{
    DownloadTask* task = fetch(url("/dl/file/post.bin?size=3000"), QString(), true, QString::fromUtf8("a=1&b=ü"));
    ASSERT_TRUE(completed(task));
    const std::vector<LoggedRequest> sent = requests();
    ASSERT_FALSE(sent.empty());
    for (const LoggedRequest& r : sent) {
        EXPECT_EQ(r.method, QStringLiteral("POST"));
        EXPECT_TRUE(r.header("Range").isEmpty());
        // In Latin-1 the ü is the single byte FC, so the body is 7 bytes long; UTF-8 would make it
        // 8.
        EXPECT_EQ(r.body, QByteArray("a=1&b=\xfc"));
        EXPECT_EQ(r.header("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
        EXPECT_EQ(r.header("Content-Length"), QStringLiteral("7"));
    }
    EXPECT_EQ(readBytes(task->fullPath()), pattern(3000));

    // This character has no place in Latin-1, so the whole body goes out as UTF-8 instead of
    // losing it.
    DownloadTask* wide = fetch(url("/dl/file/wide.bin?size=10"), QString(), true, QString::fromUtf8("q=中"));
    ASSERT_TRUE(completed(wide));
    EXPECT_EQ(requests().back().body, QString::fromUtf8("q=中").toUtf8());
}

TEST_F(DownloadPeerTest, PortAndSpaceInThePath)
{
    const QString address = url("/dl/file/my file.bin?size=10&x=a b");
    DownloadTask* task = fetch(address);
    ASSERT_TRUE(completed(task));
    EXPECT_EQ(task->m_urlInfo.m_port, uint32_t(peer.port()));
    // The task keeps the address readable with its spaces; escaping happens only in the request
    // that is sent.
    EXPECT_EQ(task->m_urlInfo.m_path, QStringLiteral("/dl/file/my file.bin?size=10&x=a b"));
    EXPECT_EQ(task->m_fileInfo.m_fileName, QStringLiteral("my file.bin"));
    // The comparison ends before the second space, so it does not settle how a space in the query
    // is sent.
    EXPECT_TRUE(requests().front().path.startsWith(QLatin1String("/dl/file/my%20file.bin?size=10&x=a")));
    EXPECT_EQ(readBytes(downloads + QStringLiteral("my file.bin")), pattern(10));
}

TEST_F(DownloadPeerTest, ThreeConnectionsFetchTheRangesOfThePlan)
{
    downloadSettings(QStringLiteral("ThreadNumPerTask=3\nSegmentSize=307200\nConnectionTimeout=3600\n"));
    make();
    // Throttled, so no part ends before the three connections are open.
    DownloadTask* task = download(url("/dl/file?size=1000000&throttle=4000000"));
    // The highest number of connections seen, sampled each time drive() checks its condition.
    size_t most = 0;
    ASSERT_TRUE(drive([&] {
        most = std::max(most, task->threadCount());
        return finished(task);
    }));
    ASSERT_TRUE(completed(task));
    EXPECT_EQ(task->m_status, 0u);
    EXPECT_EQ(task->m_fileInfo.m_fileSize, 1000000u);
    EXPECT_EQ(readBytes(task->fullPath()), pattern(1000000));
    const QStringList asked = ranges();
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_EQ(asked.front(), QStringLiteral("bytes=0-1023"));
    QStringList rest = asked.mid(1);
    // Three connections run side by side and their requests reach the peer in no fixed order, so
    // the ranges are sorted before the comparison.
    rest.sort();
    // 1,000,000 bytes in parts of 307,200 give three full parts and a last one of 78,400. The plan
    // starts at 0 again and does not subtract the 1,024 bytes asked for first.
    EXPECT_EQ(rest.join(' '), QStringLiteral("bytes=0-307199 bytes=307200-614399 bytes=614400-921599 bytes=921600-999999"));
    EXPECT_EQ(most, 3u);
    // A part asked for ahead waits for its connection's socket: no more
    // sockets than connections once the plan stands.
    EXPECT_LE(socketsAfterTheFirst().size(), 3);
}

// One connection asks several parts ahead, each behind the one before it:
// every range goes out once, in the plan's order, over one socket.
TEST_F(DownloadPeerTest, PartsAskedAheadFollowEachOtherInOrderOnOneSocket)
{
    downloadSettings(QStringLiteral("ThreadNumPerTask=1\nSegmentSize=102400\nConnectionTimeout=3600\n"));
    make();
    const int size = 1000000;
    DownloadTask* task = download(url("/dl/file?size=" + std::to_string(size)));
    ASSERT_TRUE(drive([&] { return finished(task); }));
    ASSERT_TRUE(completed(task));
    EXPECT_EQ(readBytes(task->fullPath()), pattern(size));
    // Ten ranges: nine full parts reach 921,600, and the last one ends at 999,999 because the end
    // is cut to the size.
    QStringList expected;
    for (int start = 0; start < size; start += 102400)
        expected << QStringLiteral("bytes=%1-%2").arg(start).arg(std::min(start + 102400, size) - 1);
    // The first request is left out because it comes before the plan. Nothing is sorted here, so
    // the order counts too.
    EXPECT_EQ(ranges().mid(1).join(QLatin1Char(' ')), expected.join(QLatin1Char(' ')));
    EXPECT_EQ(socketsAfterTheFirst().size(), 1);
}

TEST_F(DownloadPeerTest, TheFirstRangeAnswerTellsTheSize)
{
    make();
    DownloadTask* task = download(url("/dl/file?size=5000000"));
    // The condition also ends when the task does, so a failed download shows up in the checks
    // below instead of running until drive() gives up.
    ASSERT_TRUE(drive([&] { return task->m_fileInfo.m_fileSize != 0 || finished(task); }));
    EXPECT_EQ(task->m_fileInfo.m_fileSize, 5000000u);
    EXPECT_TRUE(task->m_segmentInfo.m_isSegmentable);
    EXPECT_EQ(task->m_segmentInfo.m_segmentSize, 102400u); // the built-in part size
    // 5,000,000 divided by 102,400 is 48.8, rounded up to 49 because the last part may be shorter.
    EXPECT_EQ(task->m_segmentInfo.m_segmentNum, 49u);
}

TEST_F(DownloadPeerTest, ServersThatBendTheRangeRules)
{
    // Completion, size and exact bytes are required in all six cases. They differ in whether the
    // task may still be split after the peer's answer, which only the last one allows.
    const struct {
        const char* query;
        bool segmentable;
    } cases[] = {
        { "ranges=ignore", false },
        { "length=none", false },
        { "chunked=1", false },
        { "ranges=star", false },
        { "ranges=malformed", false },
        { "ranges=short", true },
    };
    make();
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        DownloadTask* task = fetch(url("/dl/file/" + std::to_string(id) + ".bin?size=700000&" + c.query));
        ASSERT_TRUE(completed(task)) << c.query << " status " << task->m_status << " " << qPrintable(task->m_statusText);
        EXPECT_EQ(task->m_fileInfo.m_fileSize, 700000u) << c.query;
        EXPECT_EQ(task->m_segmentInfo.m_isSegmentable, c.segmentable) << c.query;
        EXPECT_EQ(readBytes(task->fullPath()), pattern(700000)) << c.query;
        manager->deleteTask(task, false);
    }
}

TEST_F(DownloadPeerTest, ARangeIgnoringServerGetsOneConnection)
{
    // Five connections are allowed, so holding to one is the effect of the answer and not of the
    // setting.
    downloadSettings(QStringLiteral("ThreadNumPerTask=5\nConnectionTimeout=3600\n"));
    make();
    DownloadTask* task = download(url("/dl/file?size=900000&ranges=ignore"));
    size_t most = 0;
    ASSERT_TRUE(drive([&] {
        most = std::max(most, task->threadCount());
        return finished(task);
    }));
    ASSERT_TRUE(completed(task));
    EXPECT_EQ(most, 1u);
    EXPECT_EQ(readBytes(task->fullPath()), pattern(900000));
    // The first 1,024 bytes were asked for; after the whole answer, no range.
    const QStringList asked = ranges();
    EXPECT_EQ(asked.front(), QStringLiteral("bytes=0-1023"));
    // A request without a Range header is logged as an empty string.
    EXPECT_EQ(asked.back(), QString());
}

TEST_F(DownloadPeerTest, ABodySentCompressedAnywayIsKeptAsSent)
{
    DownloadTask* task = fetch(url("/dl/file?size=50000&gzip=1"));
    ASSERT_TRUE(completed(task));
    const QByteArray file = readBytes(task->fullPath());
    // The size recorded is that of the compressed body. It is compared with the file and not with
    // 50,000, which is the size before compression.
    EXPECT_EQ(uint64_t(file.size()), task->m_fileInfo.m_fileSize);
    // The two bytes that open a gzip stream, which shows that nothing was unpacked on the way to
    // the disk.
    EXPECT_TRUE(file.startsWith("\x1f\x8b"));
}

TEST_F(DownloadPeerTest, AConnectionClosedMidPartResumesFromItsCurrentByte)
{
    // Parts of 307,200 bytes put the cut at 100,000 well inside the first part.
    downloadSettings(QStringLiteral("TaskRetryInterval=5\nSegmentSize=307200\nConnectionTimeout=3600\n"));
    make();
    DownloadTask* task = download(url("/dl/file/closed.bin?size=700000&key=close1&closeafter=100000"));
    ASSERT_TRUE(drive([&] { return finished(task); }));
    ASSERT_TRUE(completed(task));
    EXPECT_EQ(readBytes(task->fullPath()), pattern(700000));
    // Whether the transport calls the cut an error (a retry) or a short end,
    // the rest of the part is asked from the next byte.
    EXPECT_TRUE(ranges().contains(QStringLiteral("bytes=100000-307199"))) << qPrintable(ranges().join(' '));
    // An upper bound and not an exact count, because both readings of the cut are allowed.
    EXPECT_LE(task->m_retryCount, 1u);
}

TEST_F(DownloadPeerTest, AFailedRequestIsRetriedAfterTheRetryInterval)
{
    downloadSettings(QStringLiteral("TaskRetryInterval=5\nSegmentSize=307200\nConnectionTimeout=3600\n"));
    make();
    DownloadTask* task = download(url("/dl/file/again.bin?size=700000&key=fail1&fail=503"));
    // Waits for the moment between the failure and its repetition, when the retry is counted but
    // not yet sent.
    ASSERT_TRUE(drive([&] { return task->m_retryCount == 1 || finished(task); }));
    ASSERT_EQ(task->m_retryCount, 1u);
    // The status of the failed answer stays visible while the task waits and goes back to 0 once
    // the download succeeds.
    EXPECT_EQ(task->m_status, 503u);
    const size_t before = requests().size();
    // Nothing is asked again before the retry interval has passed.
    platform::Clock::advance(4.0);
    // The condition is never true, so this runs the event loop for the full 0.3 seconds and gives
    // a request sent too early the chance to show up.
    pump([] { return false; }, 0.3);
    EXPECT_EQ(requests().size(), before);
    ASSERT_TRUE(drive([&] { return finished(task); }));
    ASSERT_TRUE(completed(task));
    EXPECT_EQ(task->m_status, 0u);
    EXPECT_EQ(readBytes(task->fullPath()), pattern(700000));
}

TEST_F(DownloadPeerTest, AStalledConnectionIsDroppedAfterTheTimeout)
{
    downloadSettings(QStringLiteral("ConnectionTimeout=30\nTaskRetryInterval=5\n"));
    make();
    DownloadTask* task = download(url("/dl/file?size=400000&key=stall1&stallafter=50000"));
    // The peer has now sent all it will send on this connection, so the silence begins here.
    ASSERT_TRUE(drive([&] { return task->m_fileInfo.m_finishedSize >= 50000 || finished(task); }));
    const size_t before = requests().size();
    // One second short of the 30 second timeout, so neither a retry nor a new request may have
    // happened yet.
    platform::Clock::advance(29.0);
    pump([] { return false; }, 0.3);
    EXPECT_EQ(task->m_retryCount, 0u);
    EXPECT_EQ(requests().size(), before);
    ASSERT_TRUE(drive([&] { return finished(task); }));
    ASSERT_TRUE(completed(task));
    EXPECT_EQ(task->m_retryCount, 1u);
    EXPECT_EQ(readBytes(task->fullPath()), pattern(400000));
}

TEST_F(DownloadPeerTest, AManagerDestroyedMidDownloadResumesByteExact)
{
    downloadSettings(QStringLiteral("ThreadNumPerTask=2\nConnectionTimeout=3600\n"));
    make();
    // Slow enough that the manager can be dropped in the middle of the transfer.
    DownloadTask* task = download(url("/dl/file?size=1000000&throttle=400000"));
    ASSERT_TRUE(drive([&] { return task->m_fileInfo.m_finishedSize > 350000 || finished(task); }));
    ASSERT_FALSE(finished(task));
    // Copied now, because the task goes with the manager.
    const QString path = task->fullPath();
    dropManager();
    // The old listener still records tasks of the dropped manager, and those pointers must not be
    // used again.
    listener = RecordingListener();

    make();
    ASSERT_EQ(manager->queue(DownloadManager::Suspended)->size(), 1u);
    DownloadTask* resumed = manager->taskAt(DownloadManager::Suspended, 0);
    // The progress was stored with the task. Starting again from nothing would also give the right
    // bytes, so they alone would not prove a resume.
    EXPECT_GT(resumed->m_fileInfo.m_finishedSize, 0u);
    EXPECT_EQ(resumed->fullPath(), path);
    manager->startTaskAt(DownloadManager::Suspended, 0, false);
    ASSERT_TRUE(drive([&] { return finished(resumed); }));
    ASSERT_TRUE(completed(resumed));
    EXPECT_EQ(readBytes(path), pattern(1000000));
    // The resume asked for what was missing only.
    EXPECT_FALSE(ranges().endsWith(QStringLiteral("bytes=0-307199")));
}

TEST_F(DownloadPeerTest, RedirectsMoveTheRightAddress)
{
    const std::string target = peer.url("/dl/file?size=5000&r=1");
    int id = 0;
    const struct {
        int code;
        std::string to;
        bool permanent;
    } cases[] = {
        { 301, target, true },
        { 302, target, false },
        { 303, target, false },
        { 307, target, false },
        { 308, target, true },
        { 302, "/dl/file?size=5000&r=2", false },
    };
    make();
    for (const auto& c : cases) {
        ++id;
        // The target is percent-encoded because its own question mark and ampersands would
        // otherwise be read as part of the outer query.
        const QString start = url("/dl/moved?code=" + std::to_string(c.code) + "&id=" + std::to_string(id) + "&to=" + QUrl::toPercentEncoding(q(c.to)).toStdString());
        DownloadTask* task = fetch(start);
        ASSERT_TRUE(completed(task)) << c.code << " " << task->m_status;
        const QString landed = QUrl(start).resolved(QUrl(q(c.to))).toString();
        EXPECT_EQ(task->m_urlInfo.m_requestUrl, c.permanent ? landed : start) << c.code;
        EXPECT_EQ(task->m_urlInfo.m_tempRequestUrl, c.permanent ? QString() : landed) << c.code;
        // Following a redirect uses up one retry.
        EXPECT_EQ(task->m_retryCount, 1u);
        EXPECT_EQ(readBytes(task->fullPath()), pattern(5000));
        manager->deleteTask(task, true);
    }
}

TEST_F(DownloadPeerTest, ASeeOtherAfterAPostFetchesWithGet)
{
    const std::string to = QUrl::toPercentEncoding(q(peer.url("/dl/file?size=100&after=post"))).toStdString();
    DownloadTask* task = fetch(url("/dl/moved?code=303&to=" + to), QString(), true, QStringLiteral("a=1"));
    ASSERT_TRUE(completed(task));
    EXPECT_EQ(requests().front().method, QStringLiteral("POST"));
    EXPECT_EQ(requests().back().method, QStringLiteral("GET"));
    // The task itself has become a GET, not just the one request, so a later retry would not send
    // the body again.
    EXPECT_FALSE(task->m_isPost);
}

TEST_F(DownloadPeerTest, FailuresEndInTheTroubledQueue)
{
    make();
    // The encoded target is a file address. It is not followed: the task fails with the redirect's
    // own status after a single request.
    DownloadTask* file = fetch(url("/dl/moved/local?code=302&to=file%3A%2F%2F%2Fetc%2Fpasswd"));
    EXPECT_EQ(file->m_queueIndex, DownloadManager::InTrouble);
    EXPECT_EQ(file->m_status, 302u);
    EXPECT_EQ(requests().size(), 1u);

    DownloadTask* missing = fetch(url("/dl/status/missing?code=404"));
    EXPECT_EQ(missing->m_queueIndex, DownloadManager::InTrouble);
    EXPECT_EQ(missing->m_status, 404u);
    EXPECT_EQ(missing->m_statusText, QStringLiteral("not found"));
    // Without a setting for it, a failing request is repeated three times before the task is given
    // up and event 17 is sent.
    EXPECT_EQ(missing->m_retryCount, 3u);
    EXPECT_TRUE(listener.saw(17));

    // The manager stays as it is and has to take up the changed setting. Since a redirect counts
    // as a retry, a limit of 0 means that it is not followed, so just one request is added.
    downloadSettings(QStringLiteral("MaxRetryTimes=0\nConnectionTimeout=3600\n"));
    const size_t before = requests().size();
    DownloadTask* once = fetch(url("/dl/moved/once?code=302&to=%2Fdl%2Ffile"));
    EXPECT_EQ(once->m_queueIndex, DownloadManager::InTrouble);
    EXPECT_EQ(requests().size(), before + 1);
}

TEST_F(DownloadPeerTest, ACompleteDownloadReportsItsRoad)
{
    // A piece that ends its part is reported as insignificant progress only:
    // the peer ends the first part's connection halfway, so that part's bytes
    // so far are a piece that ends nothing, whatever the reads' sizes; the
    // task then takes up the part again after its retry interval.
    downloadSettings(QStringLiteral("SegmentSize=307200\nConnectionTimeout=3600\n"));
    make();
    EXPECT_EQ(listener.codes, std::vector<int> { 19 }); // the load suspends everything
    listener.codes.clear();
    // Proposed and accepted by hand, so that the events before and after acceptance can be checked
    // separately.
    manager->addTaskForResponse(url("/dl/file?size=400000&key=road&closeafter=200000"), QString(), QString(), QString(), QString(), 0, false, QString());
    ASSERT_EQ(listener.codes, std::vector<int> { 3 });
    DownloadTask* task = listener.proposed.back();
    task->m_fileInfo.setDirectory(downloads);
    ASSERT_TRUE(manager->acceptTask(task, true));
    ASSERT_TRUE(drive([&] { return finished(task); }));
    // The list holds no 0 although event 0 was seen, so changes() leaves progress out. What
    // remains is the proposal, the acceptance, the start and the completion.
    const std::vector<int> codes = listener.changes();
    EXPECT_EQ(codes, (std::vector<int> { 3, 21, 18, 16 }));
    EXPECT_EQ(listener.codes.back(), 16);
    EXPECT_TRUE(listener.saw(0));
    EXPECT_GT(listener.listChanges, 0);
    // The peer closed after 200,000 bytes, so the first part, which ends at 307,199, goes on from
    // exactly there.
    EXPECT_TRUE(ranges().contains(QStringLiteral("bytes=200000-307199"))) << qPrintable(ranges().join(' '));
    EXPECT_EQ(readBytes(task->fullPath()), pattern(400000));
    // Completed is written: a new manager finds it there.
    dropManager();
    make();
    ASSERT_EQ(manager->queue(DownloadManager::Completed)->size(), 1u);
    EXPECT_EQ(manager->taskAt(DownloadManager::Completed, 0)->m_fileInfo.m_finishedSize, 400000u);
}

TEST_F(DownloadPeerTest, ResponseNamesThatClashAreNumbered)
{
    make();
    const std::string disposition = "&disposition=" + QUrl::toPercentEncoding(QStringLiteral("attachment; filename=\"report.pdf\"")).toStdString();
    // The address ends in a slash and offers no name, so both tasks learn theirs from the response
    // while they run side by side.
    DownloadTask* first = download(url("/dl/file/?size=3000&n=1" + disposition));
    DownloadTask* second = download(url("/dl/file/?size=3000&n=2" + disposition));
    ASSERT_TRUE(drive([&] { return finished(first) && finished(second); }));
    ASSERT_TRUE(completed(first) && completed(second));
    QStringList names { first->m_fileInfo.m_fileName, second->m_fileInfo.m_fileName };
    // Either task may be answered first and take the plain name, so the names are compared as a
    // sorted pair. The bracket sorts before the dot.
    names.sort();
    EXPECT_EQ(names.join('|'), QStringLiteral("report(1).pdf|report.pdf"));
    EXPECT_EQ(readBytes(downloads + QStringLiteral("report(1).pdf")), pattern(3000));
}

TEST_F(DownloadPeerTest, UnsafeDispositionNamesFallToTheUrlName)
{
    make();
    // Names that climb, hide a slash behind an escape, are a bare "..", break the line, use a
    // backslash, or contain U+FFFF, the field separator of the queue files.
    const QString names[] = { QStringLiteral("../../x"), QStringLiteral("a%2Fb"), QStringLiteral(".."), QStringLiteral("a\r\nb"),
        QStringLiteral("a\\b"), QStringLiteral("x") + QChar(0xFFFF) };
    int id = 0;
    for (const QString& name : names) {
        ++id;
        const QString address = url("/dl/file/safe" + std::to_string(id) + ".bin?size=100");
        manager->addTaskForResponse(address, QString(), QString(), QStringLiteral("attachment; filename=") + name, QString(), 0, false, QString());
        DownloadTask* task = listener.proposed.back();
        // The refused name is dropped whole and not repaired; the last part of the address takes
        // its place.
        EXPECT_EQ(task->m_fileInfo.m_fileName, QStringLiteral("safe%1.bin").arg(id)) << qPrintable(name);
        task->m_fileInfo.setDirectory(downloads);
        ASSERT_TRUE(manager->acceptTask(task, true));
        ASSERT_TRUE(drive([&] { return finished(task); }));
        EXPECT_TRUE(completed(task));
        EXPECT_EQ(readBytes(downloads + QStringLiteral("safe%1.bin").arg(id)), pattern(100));
    }
    // Named only by the response: a refused name leaves no name at all.
    const std::string value = QUrl::toPercentEncoding(QStringLiteral("attachment; filename=../../x")).toStdString();
    DownloadTask* unnamed = fetch(url("/dl/file/?size=100&disposition=" + value));
    EXPECT_EQ(unnamed->m_queueIndex, DownloadManager::InTrouble);
    EXPECT_EQ(unnamed->m_status, 3u);
    // Places above the download folder that a climbing name could have reached.
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("x")));
    EXPECT_FALSE(QFile::exists(root() + QStringLiteral("Documents/x")));
}

TEST_F(DownloadPeerTest, LongAndBidiNamesBecomeFilesThatReadAsTheyAre)
{
    // Header values travel as bytes: the override control as its
    // percent-encoded UTF-8.
    const struct {
        QString disposition;
        QString stored;
    } cases[] = {
        { QStringLiteral("attachment; filename=") + QString(300, QLatin1Char('n')) + QStringLiteral(".bin"),
            QString(251, QLatin1Char('n')) + QStringLiteral(".bin") },
        { QStringLiteral("attachment; filename=%E2%80%AEfdp.exe"), QStringLiteral("fdp.exe") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        DownloadTask* task = fetch(url("/dl/file/?size=100&disposition=" + QUrl::toPercentEncoding(c.disposition).toStdString()));
        ASSERT_TRUE(completed(task)) << task->m_status;
        EXPECT_EQ(task->m_fileInfo.m_fileName, c.stored);
        EXPECT_EQ(readBytes(downloads + c.stored), pattern(100));
    }
}

// Lowers the process's file-size limit while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // Crossing the limit raises SIGXFSZ, which ends the process by default. Once it is
        // ignored, the write fails with an error that the code under test can handle. This setting
        // remains after the object is gone.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    // Both limits as they were before, put back by the destructor.
    rlimit m_saved;
};

TEST_F(DownloadPeerTest, WriteFailuresAreFinal)
{
    // The write fails at the same size in both cases. The free space reported by the probe decides
    // whether it counts as a file system error or as a full disk.
    const struct {
        bool diskFull;
        uint32_t status;
        const char* text;
    } cases[] = { { false, 4, "File System Error" }, { true, 5, "No Space Error" } };
    make();
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        if (c.diskFull) {
            setFreeDiskSpaceProbe([](FileSystemInfo& info, const QString&) {
                info.kind = 0;
                info.freeBytes = 0;
                return true;
            });
        }
        DownloadTask* task = nullptr;
        {
            // The limit covers just the download, so the checks and whatever later rounds write
            // are not affected.
            FileSizeLimit limit(200000);
            task = download(url("/dl/file/limit" + std::to_string(id) + ".bin?size=1000000"));
            ASSERT_TRUE(drive([&] { return finished(task); }));
        }
        setFreeDiskSpaceProbe(nullptr);
        EXPECT_EQ(task->m_queueIndex, DownloadManager::InTrouble);
        EXPECT_EQ(task->m_status, c.status);
        EXPECT_EQ(task->m_statusText, QString::fromLatin1(c.text));
        // Retrying would not help against a failure on the local side, so the task goes to the
        // troubled queue at once.
        EXPECT_EQ(task->m_retryCount, 0u);
    }
}

TEST_F(DownloadPeerTest, AFileShorterThanItsCountedBytesStartsAgainUnfailed)
{
    downloadSettings(QStringLiteral("SegmentSize=307200\nConnectionTimeout=3600\n"));
    make();
    DownloadTask* task = download(url("/dl/file/short.bin?size=1000000&throttle=800000"));
    // Waits for at least one full part's worth of bytes, so the counted progress is far above the
    // 1,000 bytes left after the file is cut.
    ASSERT_TRUE(drive([&] { return task->m_fileInfo.m_finishedSize >= 307200 || finished(task); }));
    manager->suspendTask(task);
    ASSERT_EQ(task->m_queueIndex, DownloadManager::Suspended);
    ASSERT_GE(task->m_fileInfo.m_finishedSize, 307200u);
    // The stored count now claims bytes the file no longer holds. Going on from it would leave a
    // gap in the result.
    ASSERT_TRUE(QFile::resize(task->fullPath(), 1000));
    // Cleared so that the check for the failure event 17 covers the restart alone.
    listener.codes.clear();
    manager->startTaskAt(DownloadManager::Suspended, 0, false);
    ASSERT_TRUE(drive([&] { return finished(task); }));
    EXPECT_TRUE(completed(task));
    EXPECT_FALSE(listener.saw(17));
    EXPECT_EQ(task->m_status, 0u);
    EXPECT_EQ(readBytes(task->fullPath()), pattern(1000000));
}


// A file the server changes between a download's stop and its resume.
class ChangingFileTest : public ManagerTest {
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        // Started here with a folder to serve from and an extra set of behaviours, because these
        // tests change the files between requests.
        ASSERT_TRUE(peer.start(peerFolder.file("requests.jsonl"), files.path(), { "--with", "download_behaviours" })) << peer.error();
    }
    // The file's bytes and modification time (its Last-Modified and ETag).
    void serve(const QString& name, const QByteArray& bytes, time_t mtime)
    {
        const QString path = q(files.path()) + QLatin1Char('/') + name;
        ASSERT_TRUE(writeBytes(path, bytes));
        // Access and modification time are set alike, in whole seconds, so the tag and the date of
        // an answer can be worked out beforehand.
        const utimbuf times { mtime, mtime };
        ASSERT_EQ(utime(path.toLocal8Bit().constData(), &times), 0);
    }
    testsupport::TempDir files;
};

TEST_F(ChangingFileTest, AResumeNeverJoinsTwoVersionsOfTheFile)
{
    constexpr uint64_t size = 700000;
    constexpr time_t first = 1600000000, second = 1700000000;
    // The peer's tag is the modification time and the size in hexadecimal: 1600000000 and 700000
    // give "5f5e1000-aae60", with the quotes belonging to the tag.
    const QString firstTag = QStringLiteral("\"%1-%2\"").arg(first, 0, 16).arg(size, 0, 16);
    const QString firstDate = QStringLiteral("Sun, 13 Sep 2020 12:26:40 GMT");
    auto other = [](uint64_t length) {
        // The exclusive or with a non-zero value changes each byte, so a file joined from the old
        // and the new content equals neither.
        QByteArray bytes = pattern(length);
        for (char& c : bytes)
            c = char(c ^ 0x5A);
        return bytes;
    };
    const struct {
        const char* query;
        uint64_t newSize; // 0: the file stays as it was
        QString ifRange;  // what the resume asks with
    } cases[] = {
        { "validators=both", size, firstTag },
        { "validators=date", size, firstDate },
        // A weak tag cannot ask for a range: the date does.
        { "validators=weak", size, firstDate },
        // The server serves the range of the new version anyway; its tag tells.
        { "validators=both&ifrange=ignore", size, firstTag },
        // Shorter than what was on disk: all of it is the new version.
        { "validators=both", 50000, firstTag },
        { "validators=both", 0, firstTag },
    };
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        SCOPED_TRACE(std::string(c.query) + " to " + std::to_string(c.newSize));
        const QString name = QStringLiteral("v%1.bin").arg(id);
        serve(name, pattern(size), first);
        make();
        const std::string path = "/dl/static/" + name.toStdString() + "?" + c.query + "&key=k" + std::to_string(id);
        DownloadTask* task = download(url(path + "&stallafter=100000"));
        // The stall stops the transfer inside the file, which leaves a known amount on disk to
        // resume from.
        ASSERT_TRUE(drive([&] { return task->m_fileInfo.m_finishedSize >= 100000 || finished(task); }));
        ASSERT_FALSE(finished(task));
        // The manager goes before the file changes, so the replacement falls between the stop and
        // the resume.
        dropManager();
        if (c.newSize)
            serve(name, other(c.newSize), second);

        // The number of requests so far is also the index of the first one the resume sends.
        const size_t before = requests().size();
        make();
        DownloadTask* resumed = manager->taskAt(DownloadManager::Suspended, 0);
        ASSERT_NE(resumed, nullptr);
        EXPECT_EQ(resumed->m_validator, c.ifRange); // kept in the queue file
        manager->startTaskAt(DownloadManager::Suspended, 0, false);
        ASSERT_TRUE(drive([&] { return finished(resumed); }));
        ASSERT_TRUE(completed(resumed)) << resumed->m_status;
        // Compared inside EXPECT_TRUE so that a mismatch does not print the whole content.
        EXPECT_TRUE(readBytes(resumed->fullPath()) == (c.newSize ? other(c.newSize) : pattern(size)));
        const std::vector<LoggedRequest> sent = requests();
        ASSERT_GT(sent.size(), before);
        EXPECT_FALSE(sent[before].header("Range").isEmpty());
        EXPECT_EQ(sent[before].header("If-Range"), c.ifRange);
        if (!c.newSize) { // the bytes on disk were kept
            // Asking for the full first part again would mean that the 100,000 bytes already there
            // had been thrown away.
            EXPECT_NE(sent[before].header("Range"), QStringLiteral("bytes=0-102399"));
        }
        dropManager();
        // Forgets the task pointers of the manager just dropped before the next round begins.
        listener = RecordingListener();
    }
}

} // namespace
