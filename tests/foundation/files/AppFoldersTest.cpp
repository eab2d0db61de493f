/*
 * Checks the path string helpers, the folder layout built on the data root, and the directory
 * listings. The string tests are tables of input and expected text. The folder tests share a
 * fixture that points the process-wide data root at a temporary directory, so each folder function
 * is compared with a path computed from that root. Anything else set for the whole process, such
 * as an environment variable or the error page provider, is put back inside the test that changed
 * it.
 */
#include "foundation/files/AppFolders.h"
#include "foundation/files/AppInfoUtil.h"
#include "foundation/files/FilePaths.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

// One row for a helper that edits its argument in place, so helpers with the same signature can
// share a table.
struct SlashCase {
    const char* name;
    void (*apply)(QString&);
    const char* input;
    const char* expected;
};

TEST(FilePaths, InPlaceSlashHelpers)
{
    // Stripping takes off at most one slash and leaves a lone "/" alone, since removing that would
    // turn the root into an empty, relative path. Ensuring a slash on an empty string gives "/",
    // so an empty folder name becomes the root.
    const SlashCase cases[] = {
        {"normalize", normalizeSlashes, "a\\b\\c", "a/b/c"},
        {"strip one", stripTrailingSlash, "a/b/", "a/b"},
        {"strip keeps root", stripTrailingSlash, "/", "/"},
        {"strip only one of two", stripTrailingSlash, "a//", "a/"},
        {"strip without slash", stripTrailingSlash, "a", "a"},
        {"ensure on empty", ensureTrailingSlash, "", "/"},
        {"ensure appends", ensureTrailingSlash, "a", "a/"},
        {"ensure keeps", ensureTrailingSlash, "a/", "a/"},
    };
    for (const SlashCase& c : cases) {
        QString path = QString::fromLatin1(c.input);
        c.apply(path);
        EXPECT_EQ(path, QString::fromLatin1(c.expected)) << c.name;
    }
}

TEST(FilePaths, HasTrailingSlash)
{
    // Null and empty strings have no last character to look at and must answer false.
    EXPECT_FALSE(hasTrailingSlash(QString()));
    EXPECT_FALSE(hasTrailingSlash(QStringLiteral("")));
    EXPECT_FALSE(hasTrailingSlash(QStringLiteral("a")));
    EXPECT_TRUE(hasTrailingSlash(QStringLiteral("/")));
    EXPECT_TRUE(hasTrailingSlash(QStringLiteral("a/b/")));
}

TEST(FilePaths, JoinPath)
{
    // The base is changed in place and ends up with exactly one slash before the relative part,
    // however many either side brought: "/r" and "///a" give "/r/a". A trailing slash on the
    // relative part is kept. An empty base counts as the root, and a relative part of only slashes
    // adds nothing.
    const struct {
        const char* base;
        const char* relative;
        const char* expected;
    } cases[] = {
        {"/r", "a", "/r/a"},
        {"/r/", "/a/", "/r/a/"},
        {"/r", "///a", "/r/a"},
        {"\\r\\s", "a\\b", "/r/s/a/b"},
        {"", "flash", "/flash"},
        {"/r/", "///", "/r/"},
    };
    for (const auto& c : cases) {
        QString base = QString::fromLatin1(c.base);
        joinPath(base, QString::fromLatin1(c.relative));
        EXPECT_EQ(base, QString::fromLatin1(c.expected)) << c.base << " + " << c.relative;
    }
}

TEST(FilePaths, NormalizeFilePath)
{
    EXPECT_EQ(normalizeFilePath(QString()), QStringLiteral(""));
    // QString compares null and empty as equal, so the line above cannot tell them apart. This one
    // requires an empty string that is not null.
    EXPECT_FALSE(normalizeFilePath(QString()).isNull());
    EXPECT_EQ(normalizeFilePath(QStringLiteral("FILE:///tmp/x")), QStringLiteral("/tmp/x"));
    EXPECT_EQ(normalizeFilePath(QStringLiteral("file://C:\\a\\b")), QStringLiteral("C:/a/b"));
    EXPECT_EQ(normalizeFilePath(QStringLiteral("rel/x")), QStringLiteral("rel/x"));
}

class FoldersUnderRoot : public ::testing::Test {
protected:
    void SetUp() override { setDataRoot(QString::fromStdString(m_dir.path())); }
    // A null root drops the override, so later tests do not build paths in a directory that has
    // been removed.
    void TearDown() override { setDataRoot(QString()); }
    QString root() const { return QString::fromStdString(m_dir.path()); }
    testsupport::TempDir m_dir;
};

TEST_F(FoldersUnderRoot, EveryFolderLandsUnderTheRoot)
{
    const QString docs = root() + "Documents/";
    const QString caches = root() + "Library/Caches/";
    // Expected paths are joined without adding a separator, so each folder function must return
    // its path with a trailing slash. Callers can then append a file name directly.
    const struct {
        const char* name;
        QString (*folder)();
        QString expected;
    } cases[] = {
        {"dataRootPath", dataRootPath, docs},
        {"configDirectory", configDirectory, docs + "BrisendaConfig/"},
        {"configurationDirectory", configurationDirectory, docs + "Configuration/"},
        {"productDataDirectory", productDataDirectory, docs + "Brisenda/"},
        {"settingDirectory", settingDirectory, docs + "Brisenda/setting/"},
        {"faviconDirectory", faviconDirectory, docs + "Brisenda/favicon/"},
        {"myNaviDirectory", myNaviDirectory, docs + "Brisenda/MyNavi/"},
        {"appCenterDirectory", appCenterDirectory, docs + "Brisenda/appcenter/"},
        {"tempDirectory", tempDirectory, docs + "Brisenda/Temp/"},
        {"formDirectory", formDirectory, docs + "BrisendaConfig/Form/"},
        {"cachesRoot", cachesRoot, caches},
        {"subResourceMetaDataDirectory", subResourceMetaDataDirectory, caches + "SubResMetaData/"},
        {"subResourceDirectory", subResourceDirectory, caches + "SubRes/"},
        {"pageResourceDirectory", pageResourceDirectory, caches + "PageRes/"},
        {"pageMetaDataDirectory", pageMetaDataDirectory, caches + "MetaData/"},
        {"cookieDirectory", cookieDirectory, caches + "Cookie/"},
        {"flashDirectory", flashDirectory, caches + "flash/"},
        {"storageRootPath", storageRootPath, docs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.folder(), c.expected) << c.name;
    // Caches live beside Documents under the root and not inside it.
    EXPECT_FALSE(cookieDirectory().startsWith(dataRootPath()));
}

TEST_F(FoldersUnderRoot, DefaultRootFollowsXdgDataHome)
{
    // The fixture's root would take precedence over the environment, so it has to be dropped
    // before the default can be seen.
    setDataRoot(QString());
    QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/somewhere/data");
    EXPECT_EQ(dataRoot(), QStringLiteral("/somewhere/data/brisenda/"));
    EXPECT_EQ(dataRootPath(), QStringLiteral("/somewhere/data/brisenda/Documents/"));
    // A null value means the variable was not set at all, which differs from set but empty, so it
    // is unset again and not restored as an empty string.
    if (saved.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", saved);
}

TEST_F(FoldersUnderRoot, ErrorPagesComeFromTheRegisteredProvider)
{
    EXPECT_TRUE(errorPageDirectory().isEmpty());
    setErrorPageDirectoryProvider([] { return QStringLiteral("/help/"); });
    EXPECT_EQ(errorPageDirectory(), QStringLiteral("/help/"));
    // The provider is process-wide, and the first check of this test relies on none being
    // registered.
    setErrorPageDirectoryProvider(nullptr);
}

TEST_F(FoldersUnderRoot, FileSystemInfoAndListings)
{
    FileSystemInfo info;
    // Starts at a value other than the expected 0, so the check proves that the call wrote the
    // field.
    info.kind = 2;
    ASSERT_TRUE(fileSystemInfo(info));
    EXPECT_EQ(info.kind, 0);
    EXPECT_EQ(info.rootPath, dataRootPath());
    EXPECT_GT(info.totalBytes, 0u);
    EXPECT_LE(info.freeBytes, info.totalBytes);

    ::mkdir((m_dir.path() + "sub").c_str(), 0755);
    std::ofstream(m_dir.path() + "file.txt") << "x";
    QStringList folders, files;
    ASSERT_TRUE(listDirectoryEntries(root(), folders, files));
    // Names come back without their path. Since "sub" is the only folder, the fileSystemInfo call
    // above cannot have created Documents under the root.
    EXPECT_EQ(folders, QStringList{QStringLiteral("sub")});
    EXPECT_EQ(files, QStringList{QStringLiteral("file.txt")});
    QStringList only;
    ASSERT_TRUE(listSubdirectories(root(), only));
    EXPECT_EQ(only, QStringList{QStringLiteral("sub")});
    EXPECT_FALSE(listSubdirectories(root() + "missing", only));
    EXPECT_FALSE(alwaysFalse(root()));
}

} // namespace
