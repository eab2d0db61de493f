/*
 * Checks the file-system helpers, called as free functions or on VqFileUtil::instance(), on real
 * files in a temporary folder. A test builds a small tree, runs the helpers and reads the outcome
 * back from disk, turning to symlink, lstat and stat where links or times matter. Two rules recur:
 * an existing target is not overwritten, and a symbolic link is treated as an entry of its own, so
 * that what it points to survives.
 */
#include "foundation/files/VqFileUtil.h"
#include "tests/foundation/files/FileTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using filetest::q;
using filetest::readBytes;
using filetest::writeBytes;

namespace {

class VqFileUtilTest : public ::testing::Test {
protected:
    testsupport::TempDir m_dir;
    QString at(const std::string& name) const { return q(m_dir.file(name)); }
};

TEST_F(VqFileUtilTest, ExistenceIsTrueForFilesAndFolders)
{
    writeBytes(m_dir.file("f"), "1");
    ASSERT_TRUE(createDirectory(at("d/e")));
    EXPECT_TRUE(fileExists(at("f")));
    EXPECT_TRUE(fileExists(at("d")));
    // directoryExists is true for a plain file as well, so it cannot tell a folder from a file.
    EXPECT_TRUE(directoryExists(at("f")));
    EXPECT_TRUE(directoryExists(at("d/e/")));
    EXPECT_FALSE(fileExists(at("none")));
    EXPECT_TRUE(fileExists(QStringLiteral("file://") + at("f")));
}

TEST_F(VqFileUtilTest, CreateDirectoryWithAndWithoutParents)
{
    // Without the flag a missing parent "a" makes the call fail; with it the whole chain is made,
    // and a trailing slash does no harm.
    EXPECT_FALSE(VqFileUtil::instance().createDirectory(at("a/b"), false));
    EXPECT_TRUE(VqFileUtil::instance().createDirectory(at("a/b/"), true));
    EXPECT_TRUE(createDirectory(at("a/b")));  // already there
    writeBytes(m_dir.file("plain"), "");
    // A folder already there counts as success, but a file of that name does not, so true means
    // that a folder exists.
    EXPECT_FALSE(createDirectory(at("plain")));
}

TEST_F(VqFileUtilTest, MoveAndCopyRefuseAnExistingTarget)
{
    writeBytes(m_dir.file("a"), "A");
    writeBytes(m_dir.file("b"), "B");
    // POSIX rename replaces an existing target silently, so the refusal needs a check of its own;
    // "b" must still hold "B" afterwards.
    EXPECT_FALSE(moveFile(at("a"), at("b")));
    EXPECT_FALSE(copyFile(at("a"), at("b")));
    EXPECT_EQ(readBytes(m_dir.file("b")), "B");
    EXPECT_TRUE(copyFile(at("a"), at("c")));
    EXPECT_EQ(readBytes(m_dir.file("c")), "A");
    EXPECT_TRUE(moveFile(at("a"), at("d")));
    EXPECT_FALSE(fileExists(at("a")));
    EXPECT_EQ(readBytes(m_dir.file("d")), "A");
    EXPECT_FALSE(moveFile(at("missing"), at("e")));
}

TEST_F(VqFileUtilTest, CopyAndMoveFolders)
{
    ASSERT_TRUE(createDirectory(at("tree/sub")));
    writeBytes(m_dir.file("tree/sub/x"), "X");
    // The file calls take folders too and carry the nested content along.
    EXPECT_TRUE(copyFile(at("tree"), at("copy")));
    EXPECT_EQ(readBytes(m_dir.file("copy/sub/x")), "X");
    EXPECT_TRUE(moveFile(at("copy"), at("moved")));
    EXPECT_EQ(readBytes(m_dir.file("moved/sub/x")), "X");
}

TEST_F(VqFileUtilTest, RemovalOfFilesAndFolders)
{
    ASSERT_TRUE(createDirectory(at("tree/sub")));
    writeBytes(m_dir.file("tree/sub/x"), "X");
    // Without the recursive flag a folder with content is refused as a whole: nothing inside may
    // be gone after the failure. A null path is refused even with the flag.
    EXPECT_FALSE(removeDirectory(at("tree"), false));
    EXPECT_TRUE(fileExists(at("tree/sub/x")));
    EXPECT_FALSE(removeDirectory(QString(), true));
    EXPECT_TRUE(removeDirectory(at("tree/"), true));
    EXPECT_FALSE(fileExists(at("tree")));
    writeBytes(m_dir.file("f"), "F");
    EXPECT_TRUE(removeFile(at("f")));
    // Removing what is no longer there is reported as a failure.
    EXPECT_FALSE(removeFile(at("f")));
}

TEST_F(VqFileUtilTest, RemovalNeverFollowsSymbolicLinks)
{
    ASSERT_TRUE(createDirectory(at("outside")));
    writeBytes(m_dir.file("outside/precious"), "P");
    ASSERT_TRUE(createDirectory(at("victim")));
    // The link leads out of the tree being removed. Descending through it would delete "precious",
    // so removal has to unlink the entry itself. Note that removeFile also takes a folder with
    // content.
    ASSERT_EQ(::symlink(m_dir.file("outside").c_str(), m_dir.file("victim/link").c_str()), 0);
    EXPECT_TRUE(removeFile(at("victim")));
    EXPECT_FALSE(fileExists(at("victim")));
    EXPECT_EQ(readBytes(m_dir.file("outside/precious")), "P");

    ASSERT_TRUE(createDirectory(at("victim2")));
    ASSERT_EQ(::symlink(m_dir.file("outside").c_str(), m_dir.file("victim2/link").c_str()), 0);
    // The link counts as content and goes, while the folder that held it stays.
    removeDirectoryContents(at("victim2"));
    EXPECT_TRUE(fileExists(at("victim2")));
    EXPECT_FALSE(fileExists(at("victim2/link")));
    EXPECT_EQ(readBytes(m_dir.file("outside/precious")), "P");
}

TEST_F(VqFileUtilTest, RemovingALinkToAFolderRemovesTheLinkAndKeepsTheTarget)
{
    // Folder paths carry a trailing separator; the link itself is the target
    // of the call, in every spelling callers use.
    struct Case {
        const char* name;
        // Appended to the link's path. A trailing slash makes the system resolve the link to the
        // folder behind it, so the helpers must drop every slash to reach the link.
        const char* spelling;
        std::function<bool(const QString&)> remove;
        // removeDirectoryContents gives no answer, so its lambda supplies a fixed true. Called on
        // a link it leaves both the link and the files behind it, hence the false for `linkGone`.
        bool answer;
        bool linkGone;
    } cases[] = {
        { "removeDirectory", "", [](const QString& p) { return removeDirectory(p, true); }, true, true },
        { "removeDirectory with a slash", "/", [](const QString& p) { return removeDirectory(p, true); }, true, true },
        { "removeFile with a slash", "/", [](const QString& p) { return removeFile(p); }, true, true },
        { "removeFile with two slashes", "//", [](const QString& p) { return removeFile(p); }, true, true },
        { "removeDirectoryContents with a slash", "/", [](const QString& p) { removeDirectoryContents(p); return true; }, true, false },
    };
    ASSERT_TRUE(createDirectory(at("outside")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // File and link are set up again for each case, since a failed one may have left either of
        // them changed.
        writeBytes(m_dir.file("outside/precious"), "P");
        ::unlink(m_dir.file("link").c_str());
        ASSERT_EQ(::symlink(m_dir.file("outside").c_str(), m_dir.file("link").c_str()), 0);
        EXPECT_EQ(c.remove(at("link") + QString::fromLatin1(c.spelling)), c.answer);
        struct stat st;
        // lstat looks at the link itself; stat would report on the folder it points to.
        EXPECT_EQ(::lstat(m_dir.file("link").c_str(), &st) != 0, c.linkGone);
        EXPECT_EQ(readBytes(m_dir.file("outside/precious")), "P");
    }
}

TEST_F(VqFileUtilTest, RemoveDirectoryContentsKeepsTheFolder)
{
    ASSERT_TRUE(createDirectory(at("c/deep/er")));
    writeBytes(m_dir.file("c/one"), "1");
    writeBytes(m_dir.file("c/deep/er/two"), "2");
    // The call returns nothing, so success shows only on disk: the plain file and the nested tree
    // are gone, and "c" remains.
    removeDirectoryContents(at("c"));
    EXPECT_TRUE(fileExists(at("c")));
    EXPECT_FALSE(fileExists(at("c/one")));
    EXPECT_FALSE(fileExists(at("c/deep")));
}

TEST_F(VqFileUtilTest, SizeAndModificationTime)
{
    writeBytes(m_dir.file("s"), "12345");
    int64_t bytes = -1, seconds = -1;
    EXPECT_TRUE(VqFileUtil::instance().fileSize(at("s"), bytes));
    EXPECT_EQ(bytes, 5);
    struct stat st;
    ASSERT_EQ(::stat(m_dir.file("s").c_str(), &st), 0);
    EXPECT_TRUE(VqFileUtil::instance().modificationTime(at("s"), seconds));
    // The time is given in whole seconds; the nanosecond part of st_mtim is not reported.
    EXPECT_EQ(seconds, st.st_mtim.tv_sec);
    // A failed query must leave the caller's variable alone, so this 77 has to survive the next
    // call.
    bytes = 77;
    EXPECT_FALSE(VqFileUtil::instance().fileSize(at("none"), bytes));
    EXPECT_EQ(bytes, 77);
    EXPECT_FALSE(VqFileUtil::instance().modificationTime(at("none"), seconds));
}

} // namespace
