/*
 * Checks that a save through WholeFileWriter or writeWholeFile either replaces a file completely
 * or leaves the old one as it was. Saves are made to fail by abandoning the writer, by a file-size
 * limit and by killing a child process, and counting the folder's entries shows whether a
 * temporary file stayed behind. The last test then has sweepInterruptedSaves clear up what a
 * killed save cannot remove itself.
 */
#include "foundation/files/WholeFileWriter.h"
#include "tests/foundation/files/FileTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>

using filetest::q;
using filetest::readBytes;
using filetest::writeBytes;

namespace {

// Skips names that begin with a dot: "." and "..", but hidden files as well, which would go
// uncounted.
int entryCount(const std::string& folder)
{
    int n = 0;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* e = ::readdir(dir))
        n += e->d_name[0] != '.';
    ::closedir(dir);
    return n;
}

TEST(WholeFileWriter, ReplacesTheFileWhole)
{
    testsupport::TempDir dir;
    // The old content is longer than the new, so writing over it in place would leave its tail
    // visible.
    writeBytes(dir.file("data"), "a much longer old content");
    ASSERT_TRUE(writeWholeFile(q(dir.file("data")), QByteArray("new")));
    EXPECT_EQ(readBytes(dir.file("data")), "new");
    EXPECT_EQ(entryCount(dir.path()), 1) << "no temporary file is left behind";
}

TEST(WholeFileWriter, KeepsThePermissionsOfTheReplacedFile)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("data"), "x");
    ::chmod(dir.file("data").c_str(), 0640);
    // The data passes through a separate temporary file, so the old mode has to be carried over to
    // it.
    ASSERT_TRUE(writeWholeFile(q(dir.file("data")), QByteArray("y")));
    struct stat st;
    ASSERT_EQ(::stat(dir.file("data").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(WholeFileWriter, AbandonedWriteKeepsTheOldFile)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("data"), "old");
    {
        // The writer goes out of scope without being told to finish, so its destructor must drop
        // "half" and the temporary file.
        WholeFileWriter out(q(dir.file("data")));
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(out.write(QByteArray("half")));
    }
    EXPECT_EQ(readBytes(dir.file("data")), "old");
    EXPECT_EQ(entryCount(dir.path()), 1);
}

TEST(WholeFileWriter, FailsWhereNoFileCanBeWritten)
{
    testsupport::TempDir dir;
    // No path, a missing parent folder and a folder as target all fail; missing parents are not
    // created.
    EXPECT_FALSE(writeWholeFile(QString(), QByteArray("x")));
    EXPECT_FALSE(writeWholeFile(q(dir.file("missing/folder/f")), QByteArray("x")));
    EXPECT_FALSE(writeWholeFile(q(dir.path()), QByteArray("x")));
}

TEST(WholeFileWriter, FullDiskFailsAndKeepsTheOldFile)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("data"), "old");
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Left at its default, SIGXFSZ would end the test process at the limit instead of letting the
    // write fail.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    tiny.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    bool ok = writeWholeFile(q(dir.file("data")), QByteArray(4096, 'z'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(readBytes(dir.file("data")), "old");
    EXPECT_EQ(entryCount(dir.path()), 1);
}

} // namespace

namespace {

// A save killed after its first write, in a forked child.
void killedSave(const std::string& path)
{
    WholeFileWriter out(filetest::q(path));
    // SIGKILL cannot be caught, so no destructor runs and the temporary file stays. If open or
    // write fails, the child exits with 1 instead, and the parent's check for the signal fails.
    if (out.open() && out.write(QByteArray("half")))
        ::raise(SIGKILL);
    std::_Exit(1);
}

} // namespace

TEST(WholeFileWriter, SweepRemovesTheTemporaryFilesOfInterruptedSavesOnly)
{
    testsupport::TempDir root, outside;
    writeBytes(root.file("setting.ini"), "kept");
    // The "fast" style only forks, so the child keeps this root's path; the "threadsafe" style
    // runs the test again from the start and would make another root.
    GTEST_FLAG_SET(death_test_style, "fast"); // the child writes into this root
    EXPECT_EXIT(killedSave(root.file("setting.ini")), ::testing::KilledBySignal(SIGKILL), "");
    ASSERT_EQ(entryCount(root.path()), 2) << "the kill left the temporary file";

    ASSERT_EQ(::mkdir(root.file("Cookie").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(root.file("PageRes.tmp").c_str(), 0700), 0); // a cache folder moved aside
    const char* leftovers[] = { "Cookie/@a.example.cok.tmp-Zx81Qa" };
    // Near misses that must survive: a finished file, suffixes of five and seven characters where
    // six are expected, a file in a folder ending in ".tmp", and ".tmp" without a suffix.
    const char* others[] = { "Cookie/@b.example.cok", "notes.tmp-12345", "long.tmp-abcdefg", "PageRes.tmp/body", "plain.tmp" };
    for (const char* name : leftovers)
        writeBytes(root.file(name), "x");
    for (const char* name : others)
        writeBytes(root.file(name), "x");
    writeBytes(outside.file("elsewhere.tmp-AAAAAA"), "x");
    ASSERT_EQ(::symlink(outside.path().c_str(), root.file("linked").c_str()), 0);

    // The two are the killed save's file in the root and the one in "Cookie", so subfolders are
    // searched too.
    EXPECT_EQ(sweepInterruptedSaves(q(root.path())), 2);
    EXPECT_EQ(readBytes(root.file("setting.ini")), "kept");
    EXPECT_EQ(filetest::filesIn(root.file("Cookie")), (std::vector<std::string> { "@b.example.cok" }));
    for (const char* name : others)
        EXPECT_EQ(readBytes(root.file(name)), "x") << name;
    EXPECT_EQ(readBytes(outside.file("elsewhere.tmp-AAAAAA")), "x") << "links are not followed";
    EXPECT_EQ(sweepInterruptedSaves(q(root.file("missing"))), 0);
}
