/*
 * Feeds finished loads of different kinds through storeFinishedLoad and checks which of the
 * manager's two caches took each one. The table gives the request, the response and the main-frame
 * flag, and the two expectations per row say where the body may land. One manager serves the whole
 * table, so the lookups by address further down rely on the entries the loop left behind.
 * Switching the mode comes last because it silences those lookups.
 */
#include "net/cache/DiskCacheFeed.h"
#include "net/cache/DiskCacheManager.h"
#include "net/cache/PageDiskCache.h"
#include "net/cache/SubResDiskCache.h"
#include "net/transaction/ResourceRequest.h"
#include "net/transaction/ResourceResponse.h"
#include "tests/net/cache/CacheTestSupport.h"

using namespace cachetest;

namespace {
using DiskCacheFeedTest = CacheTest;
}

TEST_F(DiskCacheFeedTest, FinishedLoadsGoWhereTheirKindBelongs)
{
    DiskCacheManager manager;
    manager.setMode(2);
    // The manager needs its limits before the first store, as a cache without room refuses what it
    // is given.
    manager.prune(false, 1 << 20);
    const struct {
        const char* url;
        const char* method;
        int status;
        const char* mime;
        bool mainFrame;
        bool page;
        bool resource;
    } cases[] = {
        {"http://www.shop.com/", "GET", 200, "text/html", true, true, false},
        {"http://www.shop.com/a.css", "GET", 200, "text/css", false, false, true},
        {"http://www.shop.com/a.js", "GET", 200, "application/javascript", false, false, true},
        {"https://www.shop.com/a.png", "GET", 200, "image/png", false, false, true},
        {"http://www.shop.com/frame.html", "GET", 200, "text/html", false, false, false},
        {"http://www.shop.com/data.json", "GET", 200, "application/json", false, false, false},
        {"http://www.shop.com/post", "POST", 200, "text/html", true, false, false},
        {"http://www.shop.com/missing.css", "GET", 404, "text/css", false, false, false},
        {"file:///tmp/a.css", "GET", 200, "text/css", false, false, false},
    };
    for (const auto& c : cases) {
        const QUrl url(QString::fromLatin1(c.url));
        ResourceRequest request(url);
        request.setHttpMethod(QString::fromLatin1(c.method));
        ResourceResponse response(url);
        response.setHttpStatusCode(c.status);
        response.setMimeType(QString::fromLatin1(c.mime));
        response.setTextEncodingName(QStringLiteral("utf-8"));
        storeFinishedLoad(manager, request, response, QByteArray("body"), c.mainFrame);
        const QString key = request.urlText();
        // Both caches are asked for each row, so a body put in the wrong one fails as surely as a
        // lost one. frame.html differs from the first row in its main-frame flag as well as its
        // path, and lands in neither.
        EXPECT_EQ(manager.pageCache().contains(key), c.page) << c.url;
        EXPECT_EQ(manager.subResourceCache().contains(key), c.resource) << c.url;
    }
    EXPECT_EQ(manager.mimeTypeForUrl(QStringLiteral("http://www.shop.com/")), QStringLiteral("text/html"));
    EXPECT_EQ(manager.encodingForUrl(QStringLiteral("http://www.shop.com/a.css")), QStringLiteral("utf-8"));
    // The loop gave this response utf-8 too, so the null comes from how an image is stored and not
    // from its input.
    EXPECT_TRUE(manager.encodingForUrl(QStringLiteral("https://www.shop.com/a.png")).isNull()) << "images keep no charset";

    manager.setMode(0);
    storeFinishedLoad(manager, ResourceRequest(QUrl(QStringLiteral("http://www.shop.com/b.css"))), ResourceResponse(), "x", false);
    EXPECT_FALSE(manager.subResourceCache().contains(QStringLiteral("http://www.shop.com/b.css")));
}
