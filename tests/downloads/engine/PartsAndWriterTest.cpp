/*
 * Checks how a download is cut into byte ranges and how the pieces reach the disk. The first tests
 * work on plans and parts in memory: a size gives ranges, received bytes move a part's position,
 * and one percent byte per part is enough to rebuild those positions. The writer tests use real
 * files and the test clock: data goes in under a part's start and current offset, waits in a
 * buffer, and is moved to the file by timers, by a large delivery or by closing. Failures come
 * back through the owner interface, which has to outlive its writer.
 */
#include "downloads/engine/DownloadFileWriter.h"
#include "downloads/engine/DownloadPart.h"
#include "foundation/files/UniformDataHandler.h"
#include "tests/downloads/engine/DownloadTestSupport.h"

using namespace dltest;

namespace {

// Both bounds are inclusive, so a range holds end - start + 1 bytes.
struct Range {
    uint64_t start, end;
};

std::vector<Range> rangesOf(const SegmentInfo& plan)
{
    std::vector<Range> out;
    for (const auto& part : plan.m_partList)
        out.push_back({ part->m_start, part->m_end });
    return out;
}

TEST(SegmentPlan, SizesSplitIntoParts)
{
    // With the default segment of 307,200 bytes, 1,000,000 bytes fill three whole parts (921,600
    // bytes) and leave 78,400 for the fourth, which therefore ends at 999,999.
    SegmentInfo plan;
    plan.plan(1000000);
    const std::vector<Range> parts = rangesOf(plan);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(plan.m_segmentNum, 4u);
    const Range expected[] = { { 0, 307199 }, { 307200, 614399 }, { 614400, 921599 }, { 921600, 999999 } };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(parts[i].start, expected[i].start);
        EXPECT_EQ(parts[i].end, expected[i].end);
    }

    // A setting of 50,000 or 0 is replaced by the default when the plan is made, while 102,400 is
    // kept. The corrected value is written back into m_segmentSize.
    const struct {
        uint64_t setting, kept;
    } sizes[] = { { 50000, 307200 }, { 102400, 102400 }, { 0, 307200 } };
    for (const auto& s : sizes) {
        SegmentInfo p;
        p.m_segmentSize = s.setting;
        p.plan(1000000);
        EXPECT_EQ(p.m_segmentSize, s.kept) << s.setting;
    }

    // A file smaller than one segment gets a single part cut to the file's size, not to the
    // segment's.
    SegmentInfo small;
    small.plan(200000);
    ASSERT_EQ(small.m_partList.size(), 1u);
    EXPECT_EQ(small.m_partList[0]->m_end, 199999u);

    // A last part of one byte is a real part.
    SegmentInfo oneMore;
    oneMore.plan(307201);
    ASSERT_EQ(oneMore.m_partList.size(), 2u);
    EXPECT_EQ(oneMore.m_partList[1]->m_start, 307200u);
    EXPECT_EQ(oneMore.m_partList[1]->m_end, 307200u);
    EXPECT_FALSE(oneMore.m_partList[1]->isComplete());
    oneMore.m_partList[1]->advance(1);
    EXPECT_TRUE(oneMore.m_partList[1]->isComplete());

    // Unknown size: one open-ended part, not split.
    SegmentInfo unknown;
    unknown.plan(0);
    EXPECT_FALSE(unknown.m_isSegmentable);
    ASSERT_EQ(unknown.m_partList.size(), 1u);
    EXPECT_TRUE(unknown.m_partList[0]->isOpenEnded());
    EXPECT_TRUE(unknown.isReady());

    // A new plan probes the first 1,024 bytes and is not ready.
    SegmentInfo fresh;
    EXPECT_FALSE(fresh.isReady());
    EXPECT_EQ(fresh.m_partList[0]->m_end, 1023u);
}

TEST(DownloadPartProgress, CurrentIsTheNextByteAndPercentCountsWrittenBytes)
{
    // The percentage is rounded down: 499 of 1,000 bytes give 49, and 999 give 99, so 100 is
    // reached only with the last byte. Once complete, m_current is 1,000, one past the inclusive
    // end.
    DownloadPart part;
    part.setRange(0, 999);
    part.advance(499);
    EXPECT_EQ(part.m_current, 499u);
    EXPECT_EQ(part.m_percent, 49);
    part.advance(500);
    EXPECT_FALSE(part.isComplete());
    EXPECT_EQ(part.m_percent, 99);
    part.advance(5); // limited to the part
    EXPECT_TRUE(part.isComplete());
    EXPECT_EQ(part.m_current, 1000u);
    EXPECT_EQ(part.m_percent, 100);

    // Nine bytes of a part of 1,000 are below one percent: a resume starts at 0.
    DownloadPart nine;
    nine.setRange(0, 999);
    nine.advance(9);
    EXPECT_EQ(nine.m_percent, 0);

    // Bounds given in reverse are swapped. Half of the 307,200 bytes is 153,600, so the position
    // becomes 307,200 + 153,600 = 460,800.
    DownloadPart half;
    half.setRange(614399, 307200);
    half.setPercent(50);
    EXPECT_EQ(half.m_start, 307200u);
    EXPECT_EQ(half.m_current, 460800u);

    // The part ending at 0 is one byte and completes with it.
    DownloadPart first;
    first.setRange(0, 0);
    EXPECT_FALSE(first.isComplete());
    first.advance(1);
    EXPECT_TRUE(first.isComplete());
}

TEST(SegmentPlan, PercentBytesRoundTripAndClamp)
{
    SegmentInfo plan;
    plan.plan(1000000);
    // One raw byte per part: 0x64 is 100 percent, 0x32 is 50 and 0x00 is none. The length is
    // passed explicitly because the last byte is a zero, which would otherwise end the string.
    plan.setPercentBytes(QByteArray("\x64\x64\x32\x00", 4));
    EXPECT_EQ(plan.percentBytes(), QByteArray("\x64\x64\x32\x00", 4));
    EXPECT_EQ(plan.m_partList[2]->m_current, 614400u + 153600u);
    // A percent above 100 never moves a part past its end.
    plan.setPercentBytes(QByteArray("\xff", 1));
    EXPECT_EQ(plan.m_partList[0]->m_current, 307200u);
}

// The search for a free part starts past the complete parts, and goes back
// when a loaded record or a new plan gives earlier parts bytes to fetch.
TEST(SegmentPlan, TheFirstOpenPartFollowsCompletionAndGoesBack)
{
    SegmentInfo plan;
    plan.plan(1000000); // four parts of 307,200
    EXPECT_EQ(plan.firstOpenPart(), 0u);
    plan.m_partList[0]->advance(307200);
    plan.m_partList[1]->advance(307200);
    EXPECT_EQ(plan.firstOpenPart(), 2u);
    // The second part drops back to 0 percent, so the answer has to move from 2 back to 1. A
    // search start that could only grow would skip those bytes for good.
    plan.setPercentBytes(QByteArray("\x64\x00\x64", 3));
    EXPECT_EQ(plan.firstOpenPart(), 1u);
    plan.m_partList[1]->advance(307200);
    // The fourth part is the short one, 1,000,000 - 921,600 = 78,400 bytes. With all four complete
    // the answer is 4, the number of parts, which is no valid index.
    plan.m_partList[3]->advance(78400);
    EXPECT_EQ(plan.firstOpenPart(), 4u);
    plan.plan(1000000);
    EXPECT_EQ(plan.firstOpenPart(), 0u);
}

// A writer owner that only records.
class Owner : public IDownloadWriterOwner {
public:
    explicit Owner(QString folder)
        : folder(std::move(folder))
    {
    }
    QString writerFolder() const override { return folder; }
    QString writerFileName() const override { return QStringLiteral("out.bin"); }
    uint32_t writerStatus() const override { return status; }
    void writerFailed(uint32_t s, const QString& text) override
    {
        failures << QStringLiteral("%1 %2").arg(s).arg(text);
    }
    QString folder;
    // Stays 0 in these tests; the status a failure carries arrives through writerFailed() instead.
    uint32_t status = 0;
    QStringList failures;
};

class WriterTest : public DownloadTest { };

TEST_F(WriterTest, PartsWrittenOutOfOrderLandAtTheirOffsets)
{
    // The test does not create this nested folder itself, yet open() has to succeed with it.
    Owner owner(root() + QStringLiteral("new/folder/"));
    const QByteArray body = pattern(900000);
    {
        // The inner scope destroys the writer before the file is read back, while the owner it
        // points to is still alive.
        DownloadFileWriter writer(&owner);
        ASSERT_TRUE(writer.open());
        // Three parts of 300,000 bytes, pieces interleaved and last part first.
        const uint64_t starts[] = { 600000, 0, 300000 };
        uint64_t current[3] = { 600000, 0, 300000 };
        for (int round = 0; round < 30; ++round) {
            for (int p = 0; p < 3; ++p) {
                // The part's start tells the writer which part the bytes belong to, and the second
                // value is the file offset of the next byte. It is set again before each write
                // because the parts take turns.
                writer.setPart(starts[p], current[p]);
                ASSERT_EQ(writer.write(body.constData() + current[p], 10000), 10000);
                current[p] += 10000;
            }
            // Rounds 0, 7, 14, 21 and 28 let a timed flush run between deliveries, so bytes reach
            // the file while all three parts are still growing.
            if (round % 7 == 0)
                advance(DownloadFileWriter::flushInterval);
        }
        writer.close();
    }
    EXPECT_EQ(readBytes(owner.folder + QStringLiteral("out.bin")), body);
    EXPECT_TRUE(owner.failures.isEmpty());
}

TEST_F(WriterTest, TimersMoveBoundedChunksAndLargeDeliveriesGoDirect)
{
    Owner owner(root());
    DownloadFileWriter writer(&owner);
    ASSERT_TRUE(writer.open());
    const QByteArray body = pattern(1000000);
    const QString path = root() + QStringLiteral("out.bin");

    // 100,000 bytes are accepted in full but stay in memory, so the file is still empty. The first
    // flush then moves one chunk of 32,768 bytes and leaves the rest waiting. flushedUpTo()
    // follows what was written out, not what was accepted.
    writer.setPart(0, 0);
    ASSERT_EQ(writer.write(body.constData(), 100000), 100000);
    EXPECT_EQ(readBytes(path).size(), 0);
    EXPECT_EQ(writer.flushedUpTo(0, 100000), 0u);
    advance(DownloadFileWriter::flushInterval);
    EXPECT_EQ(readBytes(path), body.left(32768));
    EXPECT_EQ(writer.flushedUpTo(0, 100000), 32768u);

    // Above 393,216 pending bytes the urgent timer writes 65,536 more.
    writer.setPart(0, 100000);
    ASSERT_EQ(writer.write(body.constData() + 100000, 300000), 300000);
    advance(DownloadFileWriter::urgentInterval);
    EXPECT_EQ(readBytes(path).size(), 32768 + 65536);

    // 600,000 bytes at once: the part's buffer is emptied, then the data written.
    writer.setPart(0, 400000);
    ASSERT_EQ(writer.write(body.constData() + 400000, 600000), 600000);
    EXPECT_EQ(readBytes(path), body);
    EXPECT_EQ(writer.flushedUpTo(0, 1000000), 1000000u);
    writer.close();
    EXPECT_TRUE(owner.failures.isEmpty());
}

TEST_F(WriterTest, AFailedTimedFlushIsReportedOnceAsStatusFour)
{
    Owner owner(root());
    DownloadFileWriter writer(&owner);
    ASSERT_TRUE(writer.open());
    writer.setPart(0, 0);
    ASSERT_EQ(writer.write("abc", 3), 3);
    // The file goes read-only under the writer.
    writer.file()->close();
    advance(DownloadFileWriter::flushInterval);
    advance(DownloadFileWriter::flushInterval);
    EXPECT_EQ(owner.failures, QStringList { QStringLiteral("4 File System Error") });

    // A probe that succeeds with 0 free bytes makes isDiskFull() true. The same failed flush still
    // reports status 4, but the text now names the lack of space.
    setFreeDiskSpaceProbe([](FileSystemInfo& info, const QString&) {
        info.kind = 0;
        info.freeBytes = 0;
        return true;
    });
    EXPECT_TRUE(isDiskFull());
    Owner full(root());
    DownloadFileWriter second(&full);
    ASSERT_TRUE(second.open());
    second.setPart(0, 0);
    ASSERT_EQ(second.write("abc", 3), 3);
    second.file()->close();
    advance(DownloadFileWriter::flushInterval);
    EXPECT_EQ(full.failures, QStringList { QStringLiteral("4 No Space Error") });
}

} // namespace
