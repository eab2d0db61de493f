/*
 * Checks how the download folder is chosen, remembered in the settings, listed and cleared of
 * entries. The path is settled when a DownloadFolder is built, so each test prepares settings and
 * directories first and constructs afterwards. A stored path inside the root is kept, and
 * otherwise the default folder below the caches is used and stored.
 */
#include "downloads/engine/DownloadFolder.h"
#include "foundation/files/VqFileUtil.h"
#include "tests/downloads/engine/DownloadTestSupport.h"

#include <QDir>

using namespace dltest;

namespace {

class DownloadFolderTest : public DownloadTest {
protected:
    QString stored() const { return CSettingManager::instance()->values().record.LastFileBrowsePath; }
    QString defaultFolder() const { return cachesRoot() + QStringLiteral("VqDownloads/"); }
};

TEST_F(DownloadFolderTest, WithoutAStoredFolderTheCachesFolderIsChosenAndStored)
{
    DownloadFolder folder;
    EXPECT_EQ(folder.root(), root());
    EXPECT_EQ(folder.folder(), defaultFolder());
    EXPECT_TRUE(QDir(defaultFolder()).exists());
    EXPECT_EQ(stored(), defaultFolder());
}

TEST_F(DownloadFolderTest, AStoredFolderOutsideTheRootIsReplaced)
{
    testsupport::TempDir elsewhere;
    CSettingManager::instance()->setValue(55, q(elsewhere.path()));
    EXPECT_EQ(DownloadFolder().folder(), defaultFolder());
    EXPECT_EQ(stored(), defaultFolder());

    // One inside the root stays, and is listed only on refresh.
    const QString mine = root() + QStringLiteral("Documents/mine/");
    ASSERT_TRUE(createDirectory(mine + QStringLiteral("sub")));
    CSettingManager::instance()->setValue(55, mine);
    DownloadFolder kept;
    EXPECT_EQ(kept.folder(), mine);
    EXPECT_TRUE(kept.subFolders().isEmpty());
    kept.refresh();
    EXPECT_EQ(kept.subFolders(), QStringList { QStringLiteral("sub") });
}

TEST_F(DownloadFolderTest, ListsSortedFoldersAndRemovesEntries)
{
    const QString dir = defaultFolder();
    // The inner directory makes each folder non-empty, so removing a2 has to work recursively.
    for (const char* name : { "b", "A", "a2" })
        ASSERT_TRUE(createDirectory(dir + QString::fromLatin1(name) + QStringLiteral("/inner")));
    ASSERT_TRUE(writeBytes(dir + QStringLiteral("file.txt"), "x"));
    // No refresh() is needed here: falling back to the default folder also lists it, unlike the
    // kept folder in the test above.
    DownloadFolder folder;
    EXPECT_EQ(folder.subFolders(), (QStringList { QStringLiteral("A"), QStringLiteral("a2"), QStringLiteral("b") }));
    EXPECT_EQ(folder.files(), QStringList { QStringLiteral("file.txt") });

    EXPECT_FALSE(folder.removeEntry(QStringLiteral("nothing"), false));
    EXPECT_EQ(folder.subFolders().size(), 3);
    // This name leads back to the listed folder itself, which exists. Accepting it would delete
    // the whole folder, so a name that climbs is refused.
    EXPECT_FALSE(folder.removeEntry(QStringLiteral("../VqDownloads"), true));
    EXPECT_TRUE(folder.removeEntry(QStringLiteral("a2"), true));
    EXPECT_FALSE(QDir(dir + QStringLiteral("a2")).exists());
    EXPECT_EQ(folder.subFolders(), (QStringList { QStringLiteral("A"), QStringLiteral("b") }));
    EXPECT_TRUE(folder.removeEntry(QStringLiteral("file.txt"), false));
    EXPECT_TRUE(folder.files().isEmpty());
}

} // namespace
