/*
 * Checks the disk space query, recursive folder removal and one-level listing against a temporary
 * data root. Both the root and the disk space probe are process-wide, so the fixture resets them
 * after each test, even when an assertion ends one early.
 */
#include "foundation/files/AppFolders.h"
#include "foundation/files/AppInfoUtil.h"
#include "foundation/files/VqFileUtil.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class StorageHelpersTest : public ::testing::Test {
protected:
    void SetUp() override { setDataRoot(QString::fromStdString(dir.path())); }
    void TearDown() override
    {
        setFreeDiskSpaceProbe(nullptr);
        setDataRoot(QString());
    }
    QString path(const char* name) const { return QString::fromStdString(dir.file(name)); }
    testsupport::TempDir dir;
};

TEST_F(StorageHelpersTest, FreeDiskSpaceFillsTheRecordOfAFolderNotYetMade)
{
    FileSystemInfo info;
    info.kind = 2;
    // The folder need not exist for the query to succeed. The record names the data root and not
    // the folder asked about.
    ASSERT_TRUE(freeDiskSpace(info, path("not/made/yet/")));
    EXPECT_EQ(info.kind, 0);
    EXPECT_EQ(info.rootPath, dataRoot());
    EXPECT_GT(info.totalBytes, 0u);
    EXPECT_LE(info.freeBytes, info.totalBytes);

    setFreeDiskSpaceProbe([](FileSystemInfo& record, const QString&) {
        record.kind = 2;
        return false;
    });
    FileSystemInfo missing;
    missing.kind = 2;
    EXPECT_FALSE(freeDiskSpace(missing, QString()));
    EXPECT_EQ(missing.kind, 2);
}

TEST_F(StorageHelpersTest, FolderRemovalAndFilteredListing)
{
    ASSERT_TRUE(createDirectory(path("tree/a/b")));
    QFile file(path("tree/a/b/f.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QFile top(path("tree/top.txt"));
    ASSERT_TRUE(top.open(QIODevice::WriteOnly));
    top.close();

    QStringList folders, files;
    // Only direct children are listed, so f.txt two levels down does not appear.
    ASSERT_TRUE(listDirectoryFiltered(path("tree"), folders, files));
    EXPECT_EQ(folders, QStringList { QStringLiteral("a") });
    EXPECT_EQ(files, QStringList { QStringLiteral("top.txt") });

    EXPECT_FALSE(removeFileNormalized(QString(), true));
    // A folder is removed only when the flag is true, and then with everything in it. Without the
    // flag the call fails and leaves the tree whole.
    EXPECT_FALSE(removeFileNormalized(path("tree/a"), false));
    EXPECT_TRUE(QDir(path("tree/a")).exists());
    EXPECT_TRUE(removeFileNormalized(path("tree/a"), true));
    EXPECT_FALSE(QDir(path("tree/a")).exists());
    EXPECT_TRUE(QFile::exists(path("tree/top.txt")));
}

} // namespace
