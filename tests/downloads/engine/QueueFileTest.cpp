/*
 * Checks the text format in which a download queue is kept: one task per line, with fields found
 * by position and closed by a separator. Lines built by hand are loaded and the resulting tasks
 * inspected, then tasks built in code are saved and the file compared byte for byte, so a change
 * to field order or number formatting shows up here. Loading also raises the caller's highest
 * known id. The last test leaves the file aside and covers the queue's searches, removal and
 * positions.
 */
#include "downloads/engine/DownloadTask.h"
#include "downloads/engine/DownloadTaskQueue.h"
#include "tests/downloads/engine/DownloadTestSupport.h"

using namespace dltest;

namespace {

// The three UTF-8 bytes of U+FFFF, a noncharacter that ordinary text does not contain.
const QByteArray kSep("\xEF\xBF\xBF");

// One queue line written out by hand: every field followed by U+FFFF.
QByteArray line(std::initializer_list<const char*> fields)
{
    // An empty field still adds its separator, which keeps the later fields at their positions.
    // The last field is closed by a separator too, before the line break.
    QByteArray out;
    for (const char* f : fields)
        out += QByteArray(f) + kSep;
    return out + "\n";
}

// The queue is kept as a member so that the tasks a test looks at stay alive after load() has
// returned.
class QueueFileTest : public DownloadTest {
protected:
    QString queuePath() const { return root() + QStringLiteral("queue.ini"); }
    // Loads the bytes as a queue file into the queue.
    void load(const QByteArray& bytes, uint32_t& maxId)
    {
        // An ASSERT that fails here leaves only this helper; the test that called it goes on.
        ASSERT_TRUE(writeBytes(queuePath(), bytes));
        // The first argument is the queue's index, which loaded tasks take over as their
        // m_queueIndex.
        queue = std::make_unique<DownloadTaskQueue>(2, queuePath());
        ASSERT_TRUE(queue->load(maxId));
    }
    std::unique_ptr<DownloadTaskQueue> queue;
};

TEST_F(QueueFileTest, ALineWrittenByHandLoadsItsFields)
{
    const QByteArray folder = (root() + QStringLiteral("dl/")).toUtf8();
    // Starts below the id in the line, so load() has to raise it to 7.
    uint32_t maxId = 4;
    // The eighth field holds two hex digits per part in either letter case. The size and the
    // segment size have to be known as well, because the four parts are planned from them before
    // the percentages can be applied.
    load(line({ "7", "http://h/get?id=1", "http://r/", "report.pdf", "1000000", folder.constData(), "307200", "6464Ff00",
             "123.456789", "1", "404", "not found", "0", "0", "", "768000", "1", "1" }),
        maxId);
    ASSERT_EQ(queue->size(), 1u);
    const DownloadTask& t = *queue->taskAt(0);
    EXPECT_EQ(maxId, 7u);
    EXPECT_EQ(t.m_queueIndex, 2);
    EXPECT_EQ(t.m_position, 0u);
    EXPECT_EQ(t.m_urlInfo.m_requestUrl, QStringLiteral("http://h/get?id=1"));
    EXPECT_EQ(t.m_urlInfo.m_refUrl, QStringLiteral("http://r/"));
    EXPECT_EQ(t.m_fileInfo.m_fileName, QStringLiteral("report.pdf"));
    EXPECT_EQ(t.m_fileInfo.m_fileType, 14);
    EXPECT_EQ(t.m_fileInfo.m_savePath, QString::fromUtf8(folder));
    EXPECT_EQ(t.m_fileInfo.m_fileSize, 1000000u);
    EXPECT_DOUBLE_EQ(t.m_elapsedTime, 123.456789);
    EXPECT_TRUE(t.m_isUpgradeTask);
    EXPECT_EQ(t.m_status, 404u);
    EXPECT_EQ(t.m_statusText, QStringLiteral("not found"));
    EXPECT_EQ(t.m_fileInfo.m_displaySize, 768000u);
    // "Ff" reads as 255 and stands for a whole part; 100/100/255/0 percent.
    EXPECT_EQ(t.m_fileInfo.m_finishedSize, 307200u + 307200u + 307200u);
    // 255 percent is held at the part's end: 614,400 + 307,200 = 921,600. The finished size comes
    // from the parts, while the display size of 768,000 is read from its own field, so the two may
    // differ.
    EXPECT_EQ(t.m_segmentInfo.m_partList[2]->m_current, 921600u);
    EXPECT_TRUE(t.ownsFile());
}

TEST_F(QueueFileTest, FinishedBytesCountEachPartByItsLength)
{
    uint32_t maxId = 0;
    // 100, 100, 50 and 0 percent give 307,200 + 307,200 + 153,600 = 768,000 bytes. Averaging the
    // four percentages would give 62.5 percent, or 625,000 bytes, which is wrong because the last
    // part is shorter.
    load(line({ "1", "http://h/a.zip", "", "a.zip", "1000000", "/d/", "307200", "64643200", "0", "0", "0", "", "0", "0", "",
             "0", "1", "1" }),
        maxId);
    ASSERT_EQ(queue->size(), 1u);
    EXPECT_EQ(queue->taskAt(0)->m_fileInfo.m_finishedSize, 768000u);
    EXPECT_EQ(queue->taskAt(0)->m_segmentInfo.m_partList[2]->m_current, 614400u + 153600u);
}

TEST_F(QueueFileTest, IdAndUrlAloneGiveDefaults)
{
    // This setting supplies the folder when a line names none. It is stored without a trailing
    // slash, and the loaded path must have one because the file name is appended directly to it.
    CSettingManager::instance()->setValue(37, root() + QStringLiteral("saved"));
    uint32_t maxId = 0;
    // Just two fields: the name is taken from the end of the address, and the type follows from
    // that name.
    load(QByteArray("12") + kSep + "http://h/files/movie.mp4" + kSep + "\n", maxId);
    ASSERT_EQ(queue->size(), 1u);
    const DownloadTask& t = *queue->taskAt(0);
    EXPECT_EQ(t.m_id, 12u);
    EXPECT_EQ(t.m_fileInfo.m_fileName, QStringLiteral("movie.mp4"));
    EXPECT_EQ(t.m_fileInfo.m_fileType, 12);
    EXPECT_EQ(t.m_fileInfo.m_savePath, root() + QStringLiteral("saved/"));
    EXPECT_EQ(t.m_fileInfo.m_fileSize, 0u);
    EXPECT_EQ(t.m_status, 0u);
    EXPECT_TRUE(t.m_nameFromResponse);
    EXPECT_EQ(t.m_recordValue, 1);
    EXPECT_EQ(t.m_fileInfo.m_finishedSize, 0u);
    EXPECT_FALSE(t.ownsFile());
}

TEST_F(QueueFileTest, ABadLineLeavesNothingInTheNext)
{
    uint32_t maxId = 0;
    // The first line has no address and is rejected after carrying a status, a text, an elapsed
    // time and an upgrade mark. None of these may show up in task 10, which leaves those fields
    // out. The line without separators is skipped as well.
    load(line({ "9", "", "ref", "name", "5", "/f/", "0", "", "1.5", "1", "404", "bad" }) + "no separators at all\n"
            + QByteArray("10") + kSep + "http://h/b.bin" + kSep + "\n",
        maxId);
    ASSERT_EQ(queue->size(), 1u);
    const DownloadTask& t = *queue->taskAt(0);
    EXPECT_EQ(t.m_id, 10u);
    EXPECT_EQ(t.m_status, 0u);
    EXPECT_TRUE(t.m_statusText.isEmpty());
    EXPECT_FALSE(t.m_isUpgradeTask);
    EXPECT_EQ(t.m_elapsedTime, 0.0);
    EXPECT_EQ(maxId, 10u);
}

TEST_F(QueueFileTest, NamesFromLinesStayInTheirFolder)
{
    uint32_t maxId = 0;
    // A name is cut down to its last path component, so "../../evil.sh" becomes "evil.sh". For
    // ".." no usable name remains, and the one from the address, "y.bin", takes its place.
    load(line({ "1", "http://h/x.bin", "", "../../evil.sh", "0", "/d/", "0", "", "0", "0", "0", "", "0", "0", "", "0", "1", "1" })
            + line({ "2", "http://h/y.bin", "", "..", "0", "/d/", "0", "", "0", "0", "0", "", "0", "0", "", "0", "1", "1" }),
        maxId);
    ASSERT_EQ(queue->size(), 2u);
    EXPECT_EQ(queue->taskAt(0)->m_fileInfo.m_fileName, QStringLiteral("evil.sh"));
    EXPECT_EQ(queue->taskAt(1)->m_fileInfo.m_fileName, QStringLiteral("y.bin"));
}

TEST_F(QueueFileTest, EmptyAndMissingFiles)
{
    uint32_t maxId = 3;
    // An empty file is a valid queue without tasks, and the highest id keeps the value the caller
    // passed in.
    load(QByteArray(), maxId);
    EXPECT_TRUE(queue->isEmpty());
    EXPECT_EQ(maxId, 3u);

    const QString missing = root() + QStringLiteral("missing.ini");
    // A missing file is no error: load() creates it empty and succeeds. It fails below, where the
    // parent folder does not exist and the file cannot be created.
    DownloadTaskQueue fresh(0, missing);
    EXPECT_TRUE(fresh.load(maxId));
    EXPECT_TRUE(QFile::exists(missing));
    EXPECT_EQ(readBytes(missing), QByteArray());

    DownloadTaskQueue unwritable(0, root() + QStringLiteral("no/such/folder/q.ini"));
    EXPECT_FALSE(unwritable.load(maxId));
}

TEST_F(QueueFileTest, SavedLinesMatchTheFieldTable)
{
    const QString folder = root() + QStringLiteral("dl/");
    auto* task = new DownloadTask(3, QStringLiteral("http://h/dl/a.zip"), QStringLiteral("http://r/"), QString(), QString(),
        QString(), 1000000, folder, 307200, false, false, QString());
    // The percentages can be set because the constructor has already planned four parts from the
    // size and the segment size.
    task->m_segmentInfo.setPercentBytes(QByteArray("\x64\x64\x32\x00", 4));
    task->m_fileInfo.m_finishedSize = 768000;
    task->m_elapsedTime = 123.456789;
    task->m_status = 404;
    // The carriage return and the line feed each become a space, hence the two spaces in the
    // expected text. A raw break would end the record early.
    task->m_statusText = QStringLiteral("not\r\nfound");
    // When a temporary address is set, it is saved in place of the request address. After loading
    // it is the request address, and the temporary one is empty.
    task->m_urlInfo.setTempUrl(QStringLiteral("http://other/a.zip"));
    auto* post = new DownloadTask(4, QStringLiteral("http://h/form"), QString(), QString(), QStringLiteral("filename=r.txt"),
        QString(), 0, folder, 307200, false, true, QStringLiteral("a=1\nb=2"));
    auto* plain = new DownloadTask(5, QStringLiteral("http://h/form"), QString(), QString(), QStringLiteral("filename=r.txt"),
        QString(), 0, folder, 307200, false, true, QString::fromUtf8("a=ü"));
    DownloadTaskQueue saved(1, queuePath());
    saved.append(task);
    saved.append(post);
    saved.append(plain);
    ASSERT_TRUE(saved.save());
    const QByteArray f = folder.toUtf8();
    // The elapsed time keeps six significant digits, so 123.456789 becomes 123.457 and is loaded
    // as that. Task 5 has no known size: its segment size is written as 0 and its one open part as
    // "00".
    const QByteArray expected = line({ "3", "http://other/a.zip", "http://r/", "a.zip", "1000000", f.constData(), "307200",
                                    "64643200", "123.457", "0", "404", "not  found", "0", "0", "", "768000", "1", "1" })
        // The body with a line break cannot be carried: that task is left out.
        + line({ "5", "http://h/form", "", "r.txt", "0", f.constData(), "0", "00", "0", "0", "0", "", "0", "1", "a=ü", "0", "1", "1" });
    EXPECT_EQ(readBytes(queuePath()), expected);

    uint32_t maxId = 0;
    DownloadTaskQueue loaded(1, queuePath());
    ASSERT_TRUE(loaded.load(maxId));
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_DOUBLE_EQ(loaded.taskAt(0)->m_elapsedTime, 123.457);
    EXPECT_EQ(loaded.taskAt(0)->m_urlInfo.m_requestUrl, QStringLiteral("http://other/a.zip"));
    EXPECT_TRUE(loaded.taskAt(0)->m_urlInfo.m_tempRequestUrl.isEmpty());
    EXPECT_EQ(loaded.taskAt(1)->m_postBody, QString::fromUtf8("a=ü"));
}

// The validator of the bytes on disk rides after the 18 fields, where a
// reader of 18 fields passes over it; without one the line is as before.
TEST_F(QueueFileTest, TheFilesValidatorFollowsTheEighteenFields)
{
    const QByteArray folder = (root() + QStringLiteral("dl/")).toUtf8();
    const QByteArray fields18 = line({ "7", "http://h/a.bin", "", "a.bin", "1000", folder.constData(), "307200", "32", "0", "0",
        "0", "", "0", "0", "", "500", "1", "1" });
    // Dropping the line break lets a nineteenth field be appended to the same record before the
    // break is put back.
    QByteArray withTag = fields18;
    withTag.chop(1);
    withTag += QByteArray("\"5f5e1000-aae60\"") + kSep + "\n";
    const QByteArray withBreak = line({ "8", "http://h/b.bin", "", "b.bin", "1000", folder.constData(), "307200", "32", "0", "0",
        "0", "", "0", "0", "", "500", "1", "1", "bad\ttag" });
    uint32_t maxId = 0;
    load(fields18 + withTag + withBreak, maxId);
    ASSERT_EQ(queue->size(), 3u);
    EXPECT_TRUE(queue->taskAt(0)->m_validator.isEmpty());
    EXPECT_EQ(queue->taskAt(1)->m_validator, QStringLiteral("\"5f5e1000-aae60\""));
    EXPECT_TRUE(queue->taskAt(2)->m_validator.isEmpty()); // it could not be sent
    // The extra field, usable or not, must leave the first 18 as they were: "32" is 50 percent in
    // all three lines, 500 of 1,000 bytes.
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(queue->taskAt(i)->m_fileInfo.m_finishedSize, queue->taskAt(0)->m_fileInfo.m_finishedSize);
        EXPECT_EQ(queue->taskAt(i)->m_recordValue, 1);
    }

    DownloadTask* unsendable = queue->taskAt(2);
    // A removed task no longer belongs to the queue, so the test deletes it. The two that remain
    // must be saved exactly as they were read, the first without an empty nineteenth field.
    ASSERT_TRUE(queue->remove(unsendable));
    delete unsendable;
    ASSERT_TRUE(queue->save());
    EXPECT_EQ(readBytes(queuePath()), fields18 + withTag);
}

TEST_F(QueueFileTest, ExtremeSearchesKeepTheLastTaskOnTies)
{
    DownloadTaskQueue q(1, queuePath());
    // The 900 appears twice, at indexes 1 and 3, to force a tie in the size search and two tasks
    // with the same address.
    const uint64_t sizes[] = { 500, 900, 100, 900 };
    std::vector<DownloadTask*> tasks;
    for (uint64_t s : sizes) {
        auto* t = new DownloadTask(uint32_t(tasks.size() + 1), QStringLiteral("http://h/%1.bin").arg(s), QString(), QString(),
            QString(), QString(), s, root(), 307200, false, false, QString());
        tasks.push_back(t);
        q.append(t);
    }
    EXPECT_EQ(q.largestSize(), tasks[3]);  // a tie with the last task: the last
    EXPECT_EQ(q.smallestSize(), tasks[2]);
    // 250 of 500 and 50 of 100 are both 50 percent, and the other two tasks stand at 0. The
    // highest search keeps the first of its equals, the lowest search the last.
    tasks[0]->m_fileInfo.m_displaySize = 250; // 50 %
    tasks[2]->m_fileInfo.m_displaySize = 50;  // 50 %
    EXPECT_EQ(q.highestPercent(), tasks[0]);  // the first that reaches it
    EXPECT_EQ(q.lowestPercent(), tasks[3]);   // 0 %, the last
    EXPECT_EQ(q.countSameUrl(QStringLiteral("http://h/900.bin")), 2);
    // The second argument is left out of the search, so a task can look for another one with its
    // own address.
    EXPECT_EQ(q.findByUrl(QStringLiteral("http://h/900.bin"), tasks[1]), tasks[3]);
    EXPECT_TRUE(q.remove(tasks[1]));
    // Removing a task that is not in the queue returns false. The pointer is still valid here, as
    // the task is deleted afterwards.
    EXPECT_FALSE(q.remove(tasks[1]));
    delete tasks[1];
    // The tasks behind the removed one move up, and their stored positions are renumbered: 3
    // becomes 2.
    EXPECT_EQ(tasks[3]->m_position, 2u);
    DownloadTaskQueue empty(2, queuePath());
    EXPECT_EQ(empty.highestPercent(), nullptr);
}

} // namespace
