/*
 * Loads pages and icons from the test peer and checks what the disk caches and the icon store hold
 * afterwards. One table asks the storing decision directly with made-up responses, while the other
 * tests run real loads on the engine thread. There a test applies a cache mode, loads a page, and
 * then asks the cache, the peer's request log or the layout what happened. Answers from the caches
 * are copied into locals inside the engine block and asserted once it has returned.
 */
#include "net/cache/DiskCacheFeed.h"
#include "net/cache/DiskCacheManager.h"
#include "net/cache/DiskCacheRW.h"
#include "net/cache/FaviconFetch.h"
#include "net/cache/IconManager.h"
#include "net/cache/PageDiskCache.h"
#include "net/cache/SubResDiskCache.h"
#include "net/transaction/ResourceRequest.h"
#include "net/transaction/ResourceResponse.h"
#include "tests/hooks/HooksTestSupport.h"
#include <QWebSettings>

// What reaches the disk caches and the favicon store from real loads.
namespace {

using namespace hookstest;

class CacheHooksTest : public HooksPeerTest { };

TEST(CanStoreInDiskCache, AddressCacheControlAndAgeDecide)
{
    // The decision depends on scheme, directives and age. An Age of 61 against max-age=60 is
    // already stale, and an Expires one second before Date leaves no lifetime, while ten minutes
    // after it does. The FILE: and No-Cache rows show that letter case does not matter.
    const struct {
        const char* url;
        QList<QPair<const char*, const char*>> fields;
        bool storable;
    } rows[] = {
        { "http://h/a.png", {}, true },
        { "http://h/a.png", { { "Cache-Control", "max-age=60" } }, true },
        { "ext:lp:img.png", {}, false },
        { "FILE:///tmp/a.png", {}, false },
        { "http://h/a.png", { { "Cache-Control", "No-Cache" } }, false },
        { "http://h/a.png", { { "Cache-Control", "private, no-store" } }, false },
        { "http://h/a.png", { { "Cache-Control", "must-revalidate" } }, false },
        { "http://h/a.png", { { "Cache-Control", "max-age=60" }, { "Age", "61" } }, false },
        { "http://h/a.png", { { "Date", "Sun, 06 Nov 1994 08:49:37 GMT" }, { "Expires", "Sun, 06 Nov 1994 08:49:36 GMT" } }, false },
        { "http://h/a.png", { { "Date", "Sun, 06 Nov 1994 08:49:37 GMT" }, { "Expires", "Sun, 06 Nov 1994 08:59:37 GMT" } }, true },
    };
    for (const auto& row : rows) {
        ResourceResponse response { QUrl(QLatin1String(row.url)) };
        for (const auto& field : row.fields)
            response.setHttpHeaderField(QLatin1String(field.first), QLatin1String(field.second));
        EXPECT_EQ(canStoreInDiskCache(ResourceRequest(QUrl(QLatin1String(row.url))), response), row.storable) << row.url;
    }
}

const char kNoStore[] = "/hk/page?type=image/png&icon=1&name=nostore&h=Cache-Control:%20no-store";
const char kKept[] = "/hk/page?type=image/png&icon=1&name=kept&h=Cache-Control:%20max-age%3D3600";

TEST_F(CacheHooksTest, NoStoreImagesNeverReachDiskAndKeptOnesServeRevisits)
{
    // The body is percent-encoded as a whole because the image addresses hold their own & and =,
    // which would otherwise be read as fields of the page's query. The two-argument arg() fills
    // both places in one pass, so the percent escapes inside the first address are not scanned as
    // markers.
    const QString page = QStringLiteral("/hk/page?name=page&body=") + QString::fromLatin1(QUrl::toPercentEncoding(
        QStringLiteral("<img src='%1'><img src='%2'>").arg(QLatin1String(kNoStore), QLatin1String(kKept))));
    // A named host: the sub-resource cache keeps files per site.
    proxied();
    const auto at = [](const QString& path) { return QUrl(QStringLiteral("http://img.test") + path); };
    // Both start at the wrong answer. A failed ASSERT leaves only the lambda, so the checks after
    // the block still run and must not pass by default.
    bool noStore = true, kept = false;
    transtest::onEngineThread([&] {
        applyDiskCacheMode(2);
        Page run;
        ASSERT_TRUE(run.load(at(page)));
        DiskCacheRW& writer = DiskCacheManager::instance().writer();
        // Disk writes are queued, so contains() is asked only after the queue has drained.
        ASSERT_TRUE(transtest::serveUntil([&] { return writer.queuedWrites() == 0; }));
        SubResDiskCache& resources = DiskCacheManager::instance().subResourceCache();
        noStore = resources.contains(QString::fromLatin1(at(QLatin1String(kNoStore)).toEncoded()));
        kept = resources.contains(QString::fromLatin1(at(QLatin1String(kKept)).toEncoded()));
        // Without this the memory cache could answer the second load, and the request counts below
        // would say nothing about the disk.
        QWebSettings::clearMemoryCaches();
        Page again;
        ASSERT_TRUE(again.load(at(page)));
    });
    EXPECT_FALSE(noStore);
    EXPECT_TRUE(kept);
    // Two loads but one request: the revisit was served locally. The no-store image is asked for
    // again, which gives two.
    EXPECT_EQ(loggedAt(QStringLiteral("/hk/page?type=image/png&icon=1&name=kept")).size(), 1);
    EXPECT_EQ(loggedAt(QStringLiteral("/hk/page?type=image/png&icon=1&name=nostore")).size(), 2);
}

TEST_F(CacheHooksTest, TheRestrictedModeKeepsMobilePagesOnly)
{
    proxied();
    const QUrl mobile(QStringLiteral("http://m.test/hk/page?body=m"));
    const QUrl desktop(QStringLiteral("http://www.test/hk/page?body=d"));
    // Again the opposite of the expected answers, so a load that fails inside the block cannot
    // look like success.
    bool mobileKept = false, desktopKept = true;
    transtest::onEngineThread([&] {
        applyDiskCacheMode(1);
        PageDiskCache& pages = DiskCacheManager::instance().pageCache();
        Page run;
        ASSERT_TRUE(run.load(mobile));
        mobileKept = pages.contains(mobile.toString());
        ASSERT_TRUE(run.load(desktop));
        desktopKept = pages.contains(desktop.toString());
    });
    EXPECT_TRUE(mobileKept);
    EXPECT_FALSE(desktopKept);
}

TEST_F(CacheHooksTest, AFailedIconStoresNothingAndACurrentOneIsNotFetchedAgain)
{
    const QString pageUrl = url("/page").toString();
    const QString missing = url("/hk/icon?status=404").toString();
    const QString icon = url("/hk/icon?status=203").toString();
    transtest::onEngineThread([&] {
        bool done = false;
        FaviconFetch::start(pageUrl, missing, [&] { done = true; });
        transtest::serveUntil([&] { return !IconManager::instance().isIconCurrent(pageUrl, missing) && loggedAt("/hk/icon?status=404").size() == 1; });
        // The condition is never true, so this runs the loop up to its limit of 200. It gives a
        // late callback the chance to set done before the check that it stayed false.
        transtest::serveUntil([] { return false; }, 200);
        EXPECT_FALSE(done);
        EXPECT_FALSE(IconManager::instance().isIconCurrent(pageUrl, missing));
        FaviconFetch::start(pageUrl, icon, [&] { done = true; });
        ASSERT_TRUE(transtest::serveUntil([&] { return done; }));
        EXPECT_TRUE(IconManager::instance().isIconCurrent(pageUrl, icon));
        // The icon is current by now, so start() returns false, and the single logged request
        // below confirms that nothing was fetched.
        EXPECT_FALSE(FaviconFetch::start(pageUrl, icon, nullptr));
    });
    EXPECT_EQ(loggedAt(QStringLiteral("/hk/icon?status=203")).size(), 1);
}

TEST_F(CacheHooksTest, AnImageScaledByTheProxyTakesItsUnscaledSize)
{
    // The header packs the height into the upper 16 bits and the width into the lower: 300 * 65536
    // + 320 is read back as 320x300.
    const QString image = QStringLiteral("/hk/page?type=image/png&icon=1&h=image-orig-size:%1").arg(300 * 65536 + 320);
    // The extra name field gives this image an address of its own. Its width attribute must win
    // over the size from the header, hence 10 below.
    const QString sized = QStringLiteral("/hk/page?type=image/png&icon=1&name=own&h=image-orig-size:%1").arg(300 * 65536 + 320);
    const QString page = QStringLiteral("/hk/page?body=") + QString::fromLatin1(QUrl::toPercentEncoding(
        QStringLiteral("<img id=a src='%1'><img id=b width=10 src='%2'>").arg(image, sized)));
    transtest::onEngineThread([&] {
        Page run;
        ASSERT_TRUE(run.load(url(page.toStdString())));
        EXPECT_EQ(run.eval("var a = document.getElementById('a'); a.offsetWidth + 'x' + a.offsetHeight").toString(), QLatin1String("320x300"));
        EXPECT_EQ(run.eval("document.getElementById('b').offsetWidth").toInt(), 10);
    });
}

} // namespace
