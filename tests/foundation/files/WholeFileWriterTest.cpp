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
