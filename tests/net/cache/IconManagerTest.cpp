/*
 * Exercises the favicon store: a table of hosts, the icon files it names, and the favicon.dat file
 * that carries the table over a restart. setIcon adds or replaces the entry for a page's host and
 * evicts older ones when a limit is reached; iconForUrl and isIconCurrent then answer by host.
 * Changes are saved after a delay or by save(), and a new manager reads them back on construction.
 * The helpers build the expected file bytes by hand, so the format is checked independently of the
 * code that writes it.
 */
#include "foundation/files/VqFileUtil.h"
#include "net/cache/CacheFileName.h"
#include "net/cache/IconManager.h"
#include "tests/net/cache/CacheTestSupport.h"

#include <QDir>

using namespace cachetest;

namespace {

QString favPath()
{
    return faviconDirectory() + QStringLiteral("favicon.dat");
}

// A string field of the record format: length, bytes, zeros to 4.
QByteArray pstr(const char* s)
{
    QByteArray out = lstr(s);
    while (out.size() % 4)
        out.append('\0');
    return out;
}

// The size in front covers the payload and not its own four bytes.
QByteArray precord(const QByteArray& payload)
{
    return le32(uint32_t(payload.size())) + payload;
}

// The length of 20 is used again where records are written out by hand.
const QByteArray kIcon("\x89PNG fake icon bytes", 20);

// Holds the manager by pointer because it has to be created after the data root is set, and
// replaced in the middle of a test to imitate a restart.
class IconManagerTest : public CacheTest {
protected:
    void SetUp() override
    {
        CacheTest::SetUp();
        icons = std::make_unique<IconManager>();
    }
    void TearDown() override
    {
        // The manager goes first, while its folder and the test clock are still in place.
        icons.reset();
        CacheTest::TearDown();
    }
    void reopen()
    {
        // The old manager is destroyed before the new one reads the folder, so two never work on
        // it at once. The last test calls this without save(), so it relies on pending changes
        // being on disk by then.
        icons.reset();
        icons = std::make_unique<IconManager>();
    }
    // The final true marks a load that succeeded; tests of failed loads call setIcon directly with
    // false.
    bool store(const char* page, const char* icon) { return icons->setIcon(QLatin1String(page), QLatin1String(icon), kIcon, true); }
    std::unique_ptr<IconManager> icons;
};

} // namespace

TEST_F(IconManagerTest, SiblingHostsOfTheSameSite)
{
    const struct {
        const char* holder; // the one host with an icon
        const char* asked;
        bool found;
    } cases[] = {
        {"www.shop.com", "m.shop.com", true},
        {"wap.shop.com", "m.shop.com", true},
        {"img.shop.com", "m.shop.com", false},
        {"www.shop.com", "shop.com", true},
        {"www.other.com", "m.shop.com", false},
    };
    for (const auto& c : cases) {
        // Removes the previous row's holder, which could otherwise answer for this one.
        icons->clear(true);
        const QString page = QStringLiteral("http://%1/").arg(QLatin1String(c.holder));
        const QString icon = page + QStringLiteral("favicon.ico");
        ASSERT_TRUE(icons->setIcon(page, icon, kIcon, true));
        const QString found = icons->iconForUrl(QStringLiteral("http://%1/x").arg(QLatin1String(c.asked)));
        if (c.found)
            EXPECT_EQ(found, IconManager::iconPath(icon)) << c.holder << " for " << c.asked;
        else
            EXPECT_TRUE(found.isNull()) << c.holder << " for " << c.asked;
    }
    // Both present: "www." wins over "wap.".
    icons->clear(true);
    ASSERT_TRUE(store("http://wap.shop.com/", "http://wap.shop.com/w.ico"));
    ASSERT_TRUE(store("http://www.shop.com/", "http://www.shop.com/v.ico"));
    EXPECT_EQ(icons->iconForUrl(QStringLiteral("m.shop.com/page")), IconManager::iconPath(QStringLiteral("http://www.shop.com/v.ico")));
}

TEST_F(IconManagerTest, StoresLooksUpAndRefuses)
{
    ASSERT_TRUE(store("http://www.shop.com/index.html", "http://www.shop.com/favicon.ico"));
    EXPECT_EQ(readBytes(IconManager::iconPath(QStringLiteral("http://www.shop.com/favicon.ico"))), kIcon);
    // The icon was stored for index.html, yet another page of the host finds it, as entries are
    // kept by host. A different icon address or an unknown host is not current and has to be
    // loaded.
    EXPECT_TRUE(icons->isIconCurrent(QStringLiteral("http://www.shop.com/other"), QStringLiteral("http://www.shop.com/favicon.ico")));
    EXPECT_FALSE(icons->isIconCurrent(QStringLiteral("http://www.shop.com/"), QStringLiteral("http://www.shop.com/new.ico")));
    EXPECT_FALSE(icons->isIconCurrent(QStringLiteral("http://x.org/"), QStringLiteral("http://x.org/favicon.ico")));
    // Without a scheme the address is taken as http.
    EXPECT_EQ(icons->iconForUrl(QStringLiteral("www.shop.com/a")), IconManager::iconPath(QStringLiteral("http://www.shop.com/favicon.ico")));
    EXPECT_TRUE(icons->iconForUrl(QString()).isNull());

    // Refusals cover a local page, a local icon address whatever the case of its scheme, and a
    // load called successful that brought no bytes.
    EXPECT_FALSE(store("file:///tmp/page.html", "http://x.org/favicon.ico"));
    EXPECT_FALSE(store("http://x.org/", "FILE:///etc/passwd"));
    EXPECT_FALSE(icons->setIcon(QStringLiteral("http://x.org/"), QStringLiteral("http://x.org/i.ico"), QByteArray(), true));
    EXPECT_EQ(icons->count(), 1u);
    // Each entry is charged 100 bytes on top of its data, so this one counts as 120.
    EXPECT_EQ(icons->totalBytes(), uint32_t(kIcon.size() + 100));
}

TEST_F(IconManagerTest, FailedLoads)
{
    // No entry yet: a failed load is remembered, and a sibling's icon offered.
    ASSERT_TRUE(store("http://www.shop.com/", "http://www.shop.com/favicon.ico"));
    EXPECT_FALSE(icons->setIcon(QStringLiteral("http://m.shop.com/"), QStringLiteral("http://m.shop.com/favicon.ico"), QByteArray(), false));
    EXPECT_TRUE(icons->isIconCurrent(QStringLiteral("http://m.shop.com/"), QStringLiteral("http://m.shop.com/favicon.ico")));
    EXPECT_EQ(icons->iconForUrl(QStringLiteral("http://m.shop.com/")), IconManager::iconPath(QStringLiteral("http://www.shop.com/favicon.ico")));

    // A host with a good icon keeps it and its file.
    icons->setIcon(QStringLiteral("http://www.shop.com/"), QStringLiteral("http://www.shop.com/broken.ico"), QByteArray(), false);
    // The failed load named another icon address, which must not replace the one that works.
    EXPECT_EQ(icons->entryForHost(QStringLiteral("www.shop.com"))->iconUrl, QStringLiteral("http://www.shop.com/favicon.ico"));
    EXPECT_TRUE(exists(IconManager::iconPath(QStringLiteral("http://www.shop.com/favicon.ico"))));

    // Failed entries are not saved.
    ASSERT_TRUE(icons->save());
    reopen();
    // Dropping the failure on restart means the icon gets another chance in the next session.
    EXPECT_FALSE(icons->entryForHost(QStringLiteral("m.shop.com")));
    EXPECT_TRUE(icons->entryForHost(QStringLiteral("www.shop.com")));
}

TEST_F(IconManagerTest, HostsSharingAnIconFileKeepIt)
{
    const char* shared = "http://cdn.shop.com/shared.ico";
    ASSERT_TRUE(store("http://www.shop.com/", shared));
    ASSERT_TRUE(store("http://m.shop.com/", shared));
    ASSERT_TRUE(store("http://m.shop.com/", "http://m.shop.com/own.ico"));
    EXPECT_TRUE(exists(IconManager::iconPath(QLatin1String(shared))));
    ASSERT_TRUE(store("http://www.shop.com/", "http://www.shop.com/own.ico"));
    EXPECT_FALSE(exists(IconManager::iconPath(QLatin1String(shared)))) << "no host names it any more";
}

TEST_F(IconManagerTest, TheThreeHundredFirstIconEvictsTheFirstInTableOrder)
{
    for (int i = 0; i < 300; ++i) {
        // Numbers are padded to three digits, so the order of storing and the alphabetical order
        // of the hosts agree and h000 is first in both. The 300 entries come to 36000 bytes, far
        // below the byte limit, so the count alone causes the eviction.
        const QString page = QStringLiteral("http://h%1.shop.com/").arg(i, 3, 10, QLatin1Char('0'));
        ASSERT_TRUE(icons->setIcon(page, page + QStringLiteral("i.ico"), kIcon, true));
    }
    EXPECT_EQ(icons->count(), 300u);
    ASSERT_TRUE(store("http://new.shop.com/", "http://new.shop.com/i.ico"));
    EXPECT_EQ(icons->count(), 300u);
    EXPECT_FALSE(icons->entryForHost(QStringLiteral("h000.shop.com")));
    // Evicting an entry also deletes its icon file, or the folder would grow without limit.
    EXPECT_FALSE(exists(IconManager::iconPath(QStringLiteral("http://h000.shop.com/i.ico"))));
    EXPECT_TRUE(icons->entryForHost(QStringLiteral("h001.shop.com")));
}

TEST_F(IconManagerTest, BytesOverTheBudgetEvictDownToNinetyFivePercent)
{
    // Each icon counts as 1000100 bytes. The limit is tested before adding: the sixth finds
    // 5000500, below 5242880, and is added without eviction. For the seventh, dropping one leaves
    // 5000500, still above the 4980736 that make 95 %, so a second has to go.
    const QByteArray big(1000000, 'i');
    for (int i = 0; i < 7; ++i) {
        const QString page = QStringLiteral("http://h%1.shop.com/").arg(i);
        ASSERT_TRUE(icons->setIcon(page, page + QStringLiteral("i.ico"), big, true));
    }
    // The seventh found 6000600 bytes, at least 5 MiB: the first two went
    // (4000400 is below 95 %), then it was added.
    EXPECT_EQ(icons->count(), 5u);
    EXPECT_EQ(icons->totalBytes(), 5u * 1000100u);
    EXPECT_FALSE(icons->entryForHost(QStringLiteral("h0.shop.com")));
    EXPECT_FALSE(icons->entryForHost(QStringLiteral("h1.shop.com")));
    EXPECT_TRUE(icons->entryForHost(QStringLiteral("h2.shop.com")));
}

TEST_F(IconManagerTest, FileBytesAndReadingBack)
{
    ASSERT_TRUE(store("http://www.shop.com/", "http://www.shop.com/favicon.ico"));
    icons->setIcon(QStringLiteral("http://bad.org/"), QStringLiteral("http://bad.org/i.ico"), QByteArray(), false);
    EXPECT_TRUE(icons->dirty());
    // No save() is called here; reaching the delay is what writes the file. The result is 68
    // bytes: 8 for the tag record and 60 for the one good host, with nothing for bad.org.
    advance(IconManager::kSaveDelay);
    const QByteArray expected = precord(le32(7299945))
        + precord(pstr("www.shop.com") + pstr("http://www.shop.com/favicon.ico") + le32(uint32_t(kIcon.size())));
    // Compared as hex so that a mismatch can be read in the test output.
    EXPECT_EQ(readBytes(favPath()).toHex(), expected.toHex());

    reopen();
    EXPECT_EQ(icons->count(), 1u);
    EXPECT_EQ(icons->iconForUrl(QStringLiteral("http://www.shop.com/")), IconManager::iconPath(QStringLiteral("http://www.shop.com/favicon.ico")));
}

TEST_F(IconManagerTest, DamagedFileEmptiesTheFolder)
{
    const QByteArray good = precord(pstr("www.shop.com") + pstr("http://www.shop.com/favicon.ico") + le32(20));
    // The field claims 200 bytes while its record holds only 4 more, so the reader has to check
    // lengths against the record and not just the file.
    const QByteArray overrun = precord(le32(200) + QByteArray("abcd"));
    const QByteArray files[] = {
        precord(le32(1234)) + good,          // wrong tag
        precord(le32(7299945)) + overrun,    // a length running past its record
    };
    for (const QByteArray& bytes : files) {
        // The running manager must be gone before the file is replaced, so that it can't write its
        // own table over the damaged one.
        icons.reset();
        createDirectory(faviconDirectory());
        writeBytes(favPath(), bytes);
        // Stands for an icon left without a table entry. With the table unreadable nothing could
        // name it again, so it has to be deleted too.
        writeBytes(faviconDirectory() + QStringLiteral("123"), "icon");
        icons = std::make_unique<IconManager>();
        EXPECT_EQ(icons->count(), 0u);
        EXPECT_TRUE(QDir(faviconDirectory()).isEmpty());
    }
    // A record cut by the end of the file only ends the table.
    icons.reset();
    // The last ten bytes promise a payload of 56 and hold 6 of it. The complete record before them
    // is kept, unlike in the damaged files above.
    writeBytes(favPath(), precord(le32(7299945)) + good + good.left(10));
    icons = std::make_unique<IconManager>();
    EXPECT_EQ(icons->count(), 1u);
}

TEST_F(IconManagerTest, ClearDeletesEverything)
{
    ASSERT_TRUE(store("http://www.shop.com/", "http://www.shop.com/favicon.ico"));
    // Saving first puts favicon.dat on disk, so the empty folder below shows that clear removes
    // the table file along with the icons.
    ASSERT_TRUE(icons->save());
    icons->clear(true);
    EXPECT_EQ(icons->count(), 0u);
    EXPECT_TRUE(icons->iconForUrl(QStringLiteral("http://www.shop.com/")).isNull());
    EXPECT_TRUE(QDir(faviconDirectory()).isEmpty());
}

// Icon addresses whose hashes meet share one file: the host whose icon it no
// longer holds gets no icon rather than the other host's, after a restart too.
TEST_F(IconManagerTest, IconAddressesSharingAFileNameNeverShowEachOthersIcon)
{
    const QString firstIcon = QStringLiteral("http://www.site.com/i40412.png");
    const QString secondIcon = QStringLiteral("http://icons.other.org/f2956.ico");
    // The case depends on a real collision; if the naming changes, new addresses have to be found.
    ASSERT_EQ(cacheFileName(firstIcon), cacheFileName(secondIcon));
    ASSERT_TRUE(icons->setIcon(QStringLiteral("http://www.site.com/"), firstIcon, QByteArray("first icon"), true));
    ASSERT_TRUE(icons->setIcon(QStringLiteral("http://www.other.org/"), secondIcon, QByteArray("second icon"), true));
    // The first round asks the manager that stored both icons, the second one that has read the
    // table from disk.
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(readBytes(icons->iconForUrl(QStringLiteral("http://www.other.org/"))), QByteArray("second icon"));
        EXPECT_TRUE(icons->iconForUrl(QStringLiteral("http://www.site.com/")).isNull()) << run;
        // Reporting the lost icon as not current lets it be fetched anew; otherwise the host would
        // stay without one.
        EXPECT_FALSE(icons->isIconCurrent(QStringLiteral("http://www.site.com/"), firstIcon)) << "loaded again";
        reopen();
    }
}
