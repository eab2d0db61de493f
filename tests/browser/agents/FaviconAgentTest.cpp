#include <gtest/gtest.h>
#include "tests/support/Pictures.h"

#include "browser/agents/FaviconAgent.h"
#include "foundation/files/AppFolders.h"
#include "net/cache/IconManager.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>

namespace {

QByteArray pngOf(QColor color, int size)
{
    return testsupport::onePng(color, size);
}

class Favicons : public ::testing::Test {
protected:
    void SetUp() override { setDataRoot(QString::fromStdString(root.path())); }
    void TearDown() override
    {
        IconManager::destroyInstance();
        setDataRoot(QString());
    }
    QString iconPath(const QString& name) const { return FaviconAgent::folder() + "/" + name; }
    testsupport::TempDir root;
};

TEST_F(Favicons, SiteKeys)
{
    const struct {
        const char* url;
        const char* key;
    } cases[] = {
        { "http://WWW.Example.COM/a/b.html", "www.example.com" },
        { "https://www.example.com/", "www.example.com" },
        { "www.example.com/x", "www.example.com" },
        { "ftp://files.example.org/pub", "files.example.org" },
        { "http://host:8080/p", "host:8080" },
        // A traversal-shaped address is cut at its first "/".
        { "http://../../etc/passwd", "" },
        { "http://.../x", "..." },
        { "http://a\\b/", "" },
        { "http://a\tb/", "" },
        { "", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FaviconAgent::keyOf(QString::fromUtf8(c.url)), QString::fromUtf8(c.key)) << c.url;
}

// One file serves every page of a host, ".png" before ".ico"; a folder of
// that name is no icon.
TEST_F(Favicons, LookupOrder)
{
    QDir().mkpath(FaviconAgent::folder());
    ASSERT_TRUE(testsupport::writeBytes(iconPath("site.example.ico"), pngOf(Qt::blue, 8)));
    auto icon = FaviconAgent::getFavoriteIcon(QStringLiteral("http://site.example/one"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size().width(), 8);

    ASSERT_TRUE(testsupport::writeBytes(iconPath("site.example.png"), pngOf(Qt::red, 4)));
    icon = FaviconAgent::getFavoriteIcon(QStringLiteral("https://SITE.example/two"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size().width(), 4);

    QDir().mkpath(iconPath("dir.example.png"));
    EXPECT_FALSE(FaviconAgent::getFavoriteIcon(QStringLiteral("http://dir.example/")));
    EXPECT_FALSE(FaviconAgent::getFavoriteIcon(QString()));

    ASSERT_TRUE(testsupport::writeBytes(iconPath("broken.example.png"), QByteArray("not an image")));
    EXPECT_FALSE(FaviconAgent::getFavoriteIcon(QStringLiteral("http://broken.example/")));
}

// The engine's icon is copied under the name its lookup asks for (the
// engine's own files carry no extension); an icon already kept is never
// replaced, and the copy serves after the engine's store is gone.
TEST_F(Favicons, CopiesFromTheEngineStoreWithoutOverwriting)
{
    IconManager& store = IconManager::instance();
    const QByteArray first = pngOf(Qt::green, 6);
    ASSERT_TRUE(store.setIcon(QStringLiteral("http://eng.example/page"), QStringLiteral("http://eng.example/favicon.ico"), first, true));
    ASSERT_FALSE(store.iconForUrl(QStringLiteral("http://eng.example/page")).isEmpty());
    const QString copy = FaviconAgent::folder() + QStringLiteral("/eng.example.png");

    FaviconAgent::onCoreReceivedFavoriteIcon(QStringLiteral("http://eng.example/page"));
    EXPECT_EQ(testsupport::readBytes(copy), first);

    ASSERT_TRUE(store.setIcon(QStringLiteral("http://eng.example/page"), QStringLiteral("http://eng.example/new.ico"), pngOf(Qt::black, 9), true));
    FaviconAgent::onCoreReceivedFavoriteIcon(QStringLiteral("http://eng.example/page"));
    EXPECT_EQ(testsupport::readBytes(copy), first);

    store.clear(true);
    auto icon = FaviconAgent::getFavoriteIcon(QStringLiteral("http://eng.example/other"));
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size().width(), 6);

    // An icon that is no PNG is kept as ".ico", the other name the lookup knows.
    const QByteArray ico("\0\0\1\0\1\0\x10\x10", 8);
    ASSERT_TRUE(store.setIcon(QStringLiteral("http://ico.example/"), QStringLiteral("http://ico.example/favicon.ico"), ico, true));
    FaviconAgent::onCoreReceivedFavoriteIcon(QStringLiteral("http://ico.example/"));
    EXPECT_EQ(testsupport::readBytes(FaviconAgent::folder() + QStringLiteral("/ico.example.ico")), ico);

    // Nothing leaves the folder for a traversal-shaped address.
    ASSERT_TRUE(store.setIcon(QStringLiteral("http://../x"), QStringLiteral("http://../i.ico"), first, true));
    FaviconAgent::onCoreReceivedFavoriteIcon(QStringLiteral("http://../x"));
    const QStringList outside = QDir(cachesRoot()).entryList(QDir::Files);
    EXPECT_TRUE(outside.isEmpty()) << outside.join(",").toStdString();
}

} // namespace
