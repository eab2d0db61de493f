/*
 * Checks VqFile's answers for opening, reading, writing, seeking and truncating against the bytes
 * really on disk. Each test gets a fixture with its own temporary folder, and files are prepared
 * and inspected through writeBytes and readBytes, so VqFile does not vouch for itself. Two tests
 * change state shared by the whole process (working directory and data root; file-size limit and
 * signal handler) and undo that at their end.
 */
#include "foundation/files/AppFolders.h"
#include "foundation/files/VqFile.h"
#include "foundation/files/VqFileUtil.h"
#include "tests/foundation/files/FileTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using filetest::q;
using filetest::readBytes;
using filetest::writeBytes;

namespace {

class VqFileTest : public ::testing::Test {
protected:
    testsupport::TempDir m_dir;
    std::string path(const char* name) const { return m_dir.file(name); }
};

TEST_F(VqFileTest, OpenModesOnMissingAndExistingFiles)
{
    // Each row meets "f" either absent or holding "old". Only Create opens an absent file, and it
    // also empties an existing one, turning "old" into "". A failed open leaves the state at
    // NeverOpened and nothing on disk, which a null `after` stands for.
    const struct {
        int mode;
        bool existing;
        bool opens;
        const char* after;  // file contents after open, or null when absent
    } cases[] = {
        {VqFile::Read, false, false, nullptr},
        {VqFile::Write, false, false, nullptr},
        {VqFile::Update, false, false, nullptr},
        {VqFile::Create, false, true, ""},
        {VqFile::Read, true, true, "old"},
        {VqFile::Write, true, true, "old"},
        {VqFile::Update, true, true, "old"},
        {VqFile::Create, true, true, ""},
        {17, true, true, "old"},  // unknown bits are ignored
    };
    for (const auto& c : cases) {
        std::string file = path("f");
        // The rows share one name, so what the previous row left must go, or a row with `existing`
        // false would find a file.
        std::remove(file.c_str());
        if (c.existing)
            writeBytes(file, "old");
        VqFile f;
        EXPECT_EQ(f.open(q(file), c.mode), c.opens) << "mode " << c.mode << " existing " << c.existing;
        EXPECT_EQ(f.state(), c.opens ? VqFile::Open : VqFile::NeverOpened);
        // This runs after failed opens too, so close has to accept a file that was never opened.
        f.close();
        if (c.after)
            EXPECT_EQ(readBytes(file), c.after) << "mode " << c.mode;
        else
            EXPECT_FALSE(fileExists(q(file)));
    }
}

TEST_F(VqFileTest, ReadAndWriteModesKeepToTheirDirection)
{
    writeBytes(path("f"), "abc");
    VqFile reader;
    ASSERT_TRUE(reader.open(q(path("f")), VqFile::Read));
    EXPECT_EQ(reader.write("x", 1), -1);
    VqFile writer;
    ASSERT_TRUE(writer.open(q(path("f")), VqFile::Write));
    char buffer[4];
    EXPECT_EQ(writer.read(buffer, 4), -1);
    // Write mode neither empties the file nor starts at its end: one byte at offset 0 turns "abc"
    // into "Xbc".
    EXPECT_EQ(writer.write("X", 1), 1);
    writer.close();
    EXPECT_EQ(readBytes(path("f")), "Xbc");
}

TEST_F(VqFileTest, OpenOrCreate)
{
    // With false as last argument an existing file keeps its content and is read from offset 0;
    // with true it is emptied. An absent file is created either way.
    VqFile created;
    ASSERT_TRUE(created.openOrCreate(q(path("new")), 0, false));
    EXPECT_EQ(created.size(), 0);

    writeBytes(path("keep"), "hello");
    VqFile kept;
    ASSERT_TRUE(kept.openOrCreate(q(path("keep")), 0, false));
    EXPECT_EQ(kept.offset(), 0);
    char buffer[8] = {};
    EXPECT_EQ(kept.read(buffer, 8), 5);
    EXPECT_STREQ(buffer, "hello");

    VqFile recreated;
    ASSERT_TRUE(recreated.openOrCreate(q(path("keep2")), 0, true));
    writeBytes(path("keep3"), "gone");
    VqFile emptied;
    ASSERT_TRUE(emptied.openOrCreate(q(path("keep3")), 0, true));
    EXPECT_EQ(emptied.size(), 0);
}

TEST_F(VqFileTest, LoosePathFormsOpenTheSameFile)
{
    writeBytes(path("same"), "data");
    // A scheme prefix in either case and backslashes as separators are accepted, and fullPath
    // gives back the plain slash form for all of them.
    const std::string forms[] = {
        "file://" + path("same"),
        "FILE://" + path("same"),
        [&] { std::string s = path("same"); for (char& ch : s) if (ch == '/') ch = '\\'; return s; }(),
    };
    for (const std::string& form : forms) {
        VqFile f;
        ASSERT_TRUE(f.open(q(form), VqFile::Read)) << form;
        EXPECT_EQ(f.size(), 4) << form;
        EXPECT_EQ(f.fullPath(), q(path("same"))) << form;
        EXPECT_EQ(f.fileName(), QStringLiteral("same"));
    }
}

TEST_F(VqFileTest, NamesAndSizesOfAClosedFileAreEmpty)
{
    VqFile f;
    EXPECT_TRUE(f.fileName().isEmpty());
    EXPECT_TRUE(f.fullPath().isEmpty());
    EXPECT_EQ(f.size(), -1);
    int64_t offset = 0;
    EXPECT_EQ(f.seek(0, offset), -1);
    EXPECT_EQ(f.truncate(0), -1);
    EXPECT_EQ(f.offset(), 0);
    EXPECT_EQ(f.unsupported1(), -1);
    EXPECT_EQ(f.unsupported2(), -1);
}

TEST_F(VqFileTest, RelativePathsAreTakenFromTheDocumentsFolder)
{
    setDataRoot(q(m_dir.path()));
    std::string docs = m_dir.path() + "Documents";
    createDirectory(q(docs));
    writeBytes(docs + "/rel.txt", "r");
    char cwd[4096];
    // The working directory belongs to the process, so it is saved here and put back for the tests
    // that follow.
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    ASSERT_EQ(::chdir(docs.c_str()), 0);
    VqFile f;
    EXPECT_TRUE(f.open(QStringLiteral("rel.txt"), VqFile::Read));
    EXPECT_EQ(f.fullPath(), q(docs + "/rel.txt"));
    ASSERT_EQ(::chdir(cwd), 0);
    setDataRoot(QString());
}

TEST_F(VqFileTest, SeekOrigins)
{
    writeBytes(path("s"), "0123456789");
    VqFile f;
    ASSERT_TRUE(f.open(q(path("s")), VqFile::Read));
    // The rows run in order on one open file and build on each other: 4 from the start, 3 further
    // gives 7, 2 back gives 5. Origin 2 counts from the end, so -1 in ten bytes gives 9. Origins
    // outside 0 to 2 do not fail but go to 0, whatever the offset.
    const struct {
        int origin;
        int64_t offset;
        int64_t expected;
    } cases[] = {
        {0, 4, 4}, {1, 3, 7}, {1, -2, 5}, {2, 0, 10}, {2, -1, 9}, {7, 5, 0}, {-1, 5, 0},
    };
    for (const auto& c : cases) {
        // seek writes the new position back through this argument, so it needs a variable of its
        // own.
        int64_t offset = c.offset;
        EXPECT_EQ(f.seek(c.origin, offset), c.expected) << "origin " << c.origin << " offset " << c.offset;
        EXPECT_EQ(offset, c.expected);
        EXPECT_EQ(f.offset(), c.expected);
    }
}

TEST_F(VqFileTest, ReadAtEndGivesZeroAndOnAClosedFileMinusOne)
{
    writeBytes(path("r"), "ab");
    VqFile f;
    ASSERT_TRUE(f.open(q(path("r")), VqFile::Read));
    char buffer[8];
    // A short read is no error: 2 of 8 bytes, then 0 at the end. The answer -1 is kept for a file
    // that is not open.
    EXPECT_EQ(f.read(buffer, 8), 2);
    EXPECT_EQ(f.read(buffer, 8), 0);
    f.close();
    EXPECT_EQ(f.state(), VqFile::Closed);
    EXPECT_EQ(f.read(buffer, 8), -1);
    EXPECT_EQ(f.write("x", 1), -1);
    EXPECT_TRUE(f.open(q(path("r")), VqFile::Read)) << "a closed file opens again";
    EXPECT_FALSE(f.open(q(path("r")), VqFile::Read)) << "an open file does not";
    EXPECT_EQ(f.state(), VqFile::Open);
}

TEST_F(VqFileTest, TruncateCutsAndExtends)
{
    writeBytes(path("t"), "abcdef");
    VqFile f;
    ASSERT_TRUE(f.open(q(path("t")), VqFile::Update));
    EXPECT_EQ(f.truncate(2), 2);
    // Growing from 2 to 5 adds three zero bytes; the "cde" cut off before does not come back.
    EXPECT_EQ(f.truncate(5), 5);
    f.close();
    EXPECT_EQ(readBytes(path("t")), std::string("ab\0\0\0", 5));
}

// A file-size limit stands in for a full disk: the write comes up short.
TEST_F(VqFileTest, WriteOnAFullDiskAnswersMinusOne)
{
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write call return an error
    // instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without privileges.
    tiny.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);

    VqFile f;
    ASSERT_TRUE(f.open(q(path("full")), VqFile::Create));
    std::string block(8192, 'x');
    // Half of the 8192 bytes fit under the limit, yet the answer is -1 and not 4096. Both results
    // are checked only once the limit is lifted, so that a failing check is not reported under it.
    int64_t written = f.write(block.data(), int64_t(block.size()));
    int64_t afterLimit = f.write("y", 1);

    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(written, -1);
    EXPECT_EQ(afterLimit, -1);
}

} // namespace
