/*
 * Checks a download folder's index-based listing against real files on disk, and then the plain
 * file test on its own. The fixture fetches the standard agent and its folder; the tests write
 * files there, list them again and compare names by position. Files changed behind the agent show
 * up only after updateDirAndFiles(), so that call has to come between a disk change and any index
 * that relies on it.
 */
#include "downloads/ui/FileAgent.h"

#include "foundation/files/VqFileUtil.h"
#include "tests/downloads/engine/DownloadTestSupport.h"

#include <QDir>

using namespace dltest;

namespace {

class FileAgentTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        agent = FileAgent::standardFileAgent();
        // Ends in a slash, so the tests append file names directly.
        folder = agent->getDirectory();
    }
    void TearDown() override
    {
        agent.reset();
        DownloadTest::TearDown();
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < agent->fileCount(); ++i)
            out << agent->nameAtIndex(i);
        return out;
    }
    std::shared_ptr<FileAgent> agent;
    QString folder;
};

TEST_F(FileAgentTest, FilesAreListedByIndexWithoutSubFolders)
{
    EXPECT_EQ(folder, cachesRoot() + "VqDownloads/");
    EXPECT_EQ(agent->fileCount(), 0);
    ASSERT_TRUE(writeBytes(folder + "a.txt", "hello"));
    ASSERT_TRUE(writeBytes(folder + "b.png", ""));
    ASSERT_TRUE(QDir().mkpath(folder + "sub"));
    // Neither the folder nor the file inside it may turn up in the listing below.
    ASSERT_TRUE(writeBytes(folder + "sub/inner.bin", "x"));
    EXPECT_EQ(agent->fileCount(), 0); // a snapshot until listed again
    agent->updateDirAndFiles();
    ASSERT_EQ(names(), QStringList({ "a.txt", "b.png" }));
    EXPECT_EQ(agent->absolutePathAtIndex(0), folder + "a.txt");
    EXPECT_EQ(agent->fileSizeAtIndex(0), 5u);
    EXPECT_EQ(agent->fileSizeAtIndex(1), 0u); // zero bytes
    ASSERT_TRUE(removeFile(folder + "a.txt"));
    EXPECT_EQ(agent->fileSizeAtIndex(0), 0u); // vanished since the listing
    EXPECT_FALSE(fileExists(folder + "a.txt"));

    agent->deleteAllFiles(); // the vanished name stops it at once
    EXPECT_EQ(names(), QStringList({ "a.txt", "b.png" }));
    // Listing again drops the vanished a.txt, so the next deletion starts at b.png and runs
    // through.
    agent->updateDirAndFiles();
    agent->deleteAllFiles();
    EXPECT_EQ(agent->fileCount(), 0);
    EXPECT_TRUE(fileExists(folder + "sub/inner.bin"));
}

TEST_F(FileAgentTest, DeletionShiftsIndicesAndStopsAtAFileItCannotRemove)
{
    for (const char* name : { "1.bin", "2.bin", "3.bin", "4.bin" })
        ASSERT_TRUE(writeBytes(folder + name, name));
    agent->updateDirAndFiles();
    // No order is assumed: every later expectation is taken from this list, for example
    // listed.mid(1) once index 0 is gone.
    const QStringList listed = names(); // in the folder's own order
    ASSERT_EQ(listed.size(), 4);
    ASSERT_TRUE(agent->deleteAtIndex(0));
    EXPECT_EQ(names(), listed.mid(1));
    // A listed name that became a folder cannot be removed as a file.
    ASSERT_TRUE(removeFile(folder + listed[1]));
    ASSERT_TRUE(QDir().mkpath(folder + listed[1]));
    // After the first deletion index 0 stands for listed[1], the name that is now a folder.
    EXPECT_FALSE(agent->deleteAtIndex(0));
    EXPECT_EQ(names(), listed.mid(1));
    agent->deleteAllFiles(); // stops at the first name at once
    EXPECT_EQ(names(), listed.mid(1));
    EXPECT_TRUE(QDir(folder + listed[1]).exists());
    // The last file survives, so the deletion did not skip the failing name and carry on.
    EXPECT_TRUE(isExistingFile(folder + listed[3]));
}

TEST(IsExistingFile, FoldersAndMissingPathsAreNoFiles)
{
    testsupport::TempDir dir;
    const QString base = q(dir.path());
    ASSERT_TRUE(writeBytes(base + "/f", "x"));
    EXPECT_TRUE(isExistingFile(base + "/f"));
    EXPECT_FALSE(isExistingFile(base));
    EXPECT_FALSE(isExistingFile(base + "/missing"));
    EXPECT_FALSE(isExistingFile(QString()));
    EXPECT_TRUE(fileExists(base)); // the older question still counts folders
}

} // namespace
