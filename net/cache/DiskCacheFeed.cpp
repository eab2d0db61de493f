/*
 * Sorts finished loads into the two disk caches. A load passes wantsLoad first, then needs a
 * non-empty body and status 200; after that the main-frame document goes to storePage, while a
 * sub-resource must also have a known MIME type and pass canStoreInDiskCache. The entry points
 * that take no manager use existingInstance, so nothing is kept until instance() has first been
 * called, as applyDiskCacheMode does.
 */
#include "net/cache/DiskCacheFeed.h"
#include "net/cache/HttpFreshness.h"
#include "platform/core/Clock.h"

#include "net/cache/DiskCacheManager.h"
#include "net/transaction/ResourceRequest.h"
#include "net/transaction/ResourceResponse.h"

#include <cmath>
#include <optional>

namespace {

// The tests run in order and the first match wins: "image/svg+xml" is an image,
// "application/font-woff" a font. The style sheet test wants the whole string; a type that matches
// nothing gives nullopt and the load is not stored.
std::optional<CachedResourceType> resourceTypeFor(const QString& mimeType)
{
    const QString type = mimeType.toLower();
    if (type.startsWith(QLatin1String("image/")))
        return CachedResourceType::Image;
    if (type == QLatin1String("text/css"))
        return CachedResourceType::StyleSheet;
    if (type.contains(QLatin1String("javascript")) || type.contains(QLatin1String("ecmascript")))
        return CachedResourceType::Script;
    if (type.startsWith(QLatin1String("font/")) || type.contains(QLatin1String("font-")) || type.contains(QLatin1String("woff")))
        return CachedResourceType::Font;
    if (type.contains(QLatin1String("xsl")))
        return CachedResourceType::XslStyleSheet;
    return std::nullopt;
}

} // namespace

static bool wantsLoad(const DiskCacheManager* manager, const ResourceRequest& request)
{
    if (!manager || !manager->isEnabled() || request.httpMethod() != QLatin1String("GET"))
        return false;
    const QString scheme = request.scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0
        || scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool diskCacheWantsLoad(const ResourceRequest& request)
{
    return wantsLoad(DiskCacheManager::existingInstance(), request);
}

bool canStoreInDiskCache(const ResourceRequest& request, const ResourceResponse& response)
{
    const QString url = request.urlText();
    if (url.startsWith(QLatin1String("ext:"), Qt::CaseInsensitive) || url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return false;
    const QString cacheControl = response.httpHeaderField(QStringLiteral("Cache-Control"));
    // A substring search, so a directive is found anywhere in the header, as in "max-age=60,
    // No-Store".
    for (const char* directive : { "no-cache", "no-store", "must-revalidate" }) {
        if (cacheControl.contains(QLatin1String(directive), Qt::CaseInsensitive))
            return false;
    }
    // Judged as the response arrived (the load has just ended): its age is
    // what it came with.
    const CacheHeaders headers = CacheHeaders::fromResponse(response);
    const double arrived = std::isfinite(headers.date) ? headers.date : platform::Clock::now();
    // Written as a negated >, this also holds when either side is NaN; an age equal to the
    // lifetime passes too.
    return !(currentAge(headers, arrived) > freshnessLifetime(headers, arrived));
}

void storeFinishedLoad(const ResourceRequest& request, const ResourceResponse& response, const QByteArray& body,
    bool mainFrameDocument, bool mobilePage)
{
    if (DiskCacheManager* manager = DiskCacheManager::existingInstance())
        storeFinishedLoad(*manager, request, response, body, mainFrameDocument, mobilePage);
}

void storeFinishedLoad(DiskCacheManager& manager, const ResourceRequest& request, const ResourceResponse& response,
    const QByteArray& body, bool mainFrameDocument, bool mobilePage)
{
    if (!wantsLoad(&manager, request) || body.isEmpty() || response.httpStatusCode() != 200)
        return;
    const QString url = request.urlText();
    if (mainFrameDocument) {
        // Only "no-store" stops a document here; canStoreInDiskCache is not asked, so a "no-cache"
        // or already expired page still reaches the page cache.
        if (response.httpHeaderField(QStringLiteral("Cache-Control")).contains(QLatin1String("no-store"), Qt::CaseInsensitive))
            return;
        CachedPageLoad page;
        page.url = url;
        page.data = body;
        page.encoding = response.textEncodingName();
        page.mimeType = response.mimeType();
        page.hasDocument = true;
        page.mobilePage = mobilePage;
        page.response = response;
        manager.storePage(page);
        return;
    }
    const std::optional<CachedResourceType> type = resourceTypeFor(response.mimeType());
    if (!type || !canStoreInDiskCache(request, response))
        return;
    CachedResourceLoad resource;
    resource.url = url;
    resource.type = *type;
    resource.data = body;
    if (*type != CachedResourceType::Image)
        resource.encoding = response.textEncodingName();
    resource.response = response;
    manager.storeResource(resource);
}

void applyDiskCacheMode(int mode)
{
    // The first call creates the manager, which is what lets later loads find it. The indexes are
    // read before pruning, so that prune works with the entries already on disk; with mode 0 they
    // are not read, but the capacity is still computed.
    DiskCacheManager& manager = DiskCacheManager::instance();
    manager.setMode(mode);
    if (manager.isEnabled())
        manager.loadIndexes();
    manager.prune(true);
}
