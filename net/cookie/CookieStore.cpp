/*
 * Answers which cookies go with a URL and takes in new ones, with CookieCache as the memory and
 * CookieRW as the disk side. Both paths call loadDomain first, so a domain's file is read into the
 * cache before its cookies are matched or replaced. A change sets m_dirty, flushIfDirty turns that
 * into a timer save, and releaseStore saves what is left through the CookieRW destructor. Domain
 * keys are lower case with a leading dot, and lookups depend on that.
 */
#include "net/cookie/CookieStore.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/FilePaths.h"
#include "foundation/files/IOCache.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/settings/BundleLimit.h"
#include "net/cookie/CookieCache.h"
#include "net/cookie/CookieDomains.h"
#include "net/cookie/CookieRW.h"
#include "net/cookie/SetCookieParser.h"
#include "platform/core/Clock.h"
#include <vector>

namespace {
CookieStore* g_store = nullptr;

int64_t nowSeconds()
{
    return int64_t(platform::Clock::now());
}
}

CookieStore& CookieStore::instance()
{
    if (!g_store)
        g_store = new CookieStore;
    return *g_store;
}

bool CookieStore::exists()
{
    return g_store != nullptr;
}

bool CookieStore::initialize()
{
    instance();
    return true;
}

void CookieStore::releaseStore()
{
    delete g_store;
    // Lets exists() answer false and a later instance() build a new store instead of using the
    // deleted one.
    g_store = nullptr;
}

CookieStore::CookieStore()
    : m_rw(std::make_unique<CookieRW>())
{
}

// Defined here because unique_ptr needs the complete CookieRW to delete it.
CookieStore::~CookieStore() = default;

void CookieStore::loadDomain(const QString& key)
{
    CookieCache& cache = CookieCache::instance();
    if (cache.domain(key))
        return;
    const QString path = m_rw->domainFilePath(key);
    if (path.isEmpty() || !CoreIOCache::instance().fileFor(path))
        return;
    // Collected apart from the cache, so a file that fails midway adds nothing.
    std::vector<std::unique_ptr<CookieEntry>> read;
    if (!m_rw->readDomain(path, read))
        return;
    for (auto& entry : read) {
        // A file speaks only for its own domain.
        if (entry->record().domain.toLower() == key)
            cache.add(std::move(entry), true);
    }
}

bool CookieStore::cookieHeaderForUrl(const QUrl& url, QString& text, const CookieHeaderOptions& options)
{
    const bool documentMode = options.documentMode;
    const bool withDomainPath = options.withDomainPath;
    if (url.isEmpty())
        return false;
    const QString host = url.host().toLower();
    const QStringList candidates = domainCandidates(host);
    if (candidates.isEmpty())
        return false;
    const QString path = requestPathForCookies(url);
    const bool https = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const int64_t now = nowSeconds();
    CookieCache& cache = CookieCache::instance();

    QString result;
    const QString ownKey = domainKeyFor(host);
    for (int i = candidates.size() - 1; i >= 0; --i) {
        const QString key = domainKeyFor(candidates.at(i));
        loadDomain(key);
        // Looked up after loadDomain, since loading may evict other domains; the pointer is not
        // kept for the next round.
        const CookieDomainEntry* domain = cache.domain(key);
        if (!domain)
            continue;
        for (const auto& entry : domain->cookies) {
            if (!entry->matches(candidates.at(i), path, documentMode, https, now))
                continue;
            const CookieRecord& r = entry->record();
            result += r.name + QLatin1Char('=') + r.value;
            if (withDomainPath && r.domain != ownKey) {
                result += QStringLiteral(";domain=") + r.domain;
                if (r.path != QLatin1String("/"))
                    result += QStringLiteral(";path=") + r.path;
                result += QLatin1Char(';');
            } else {
                result += QLatin1Char(';');
            }
            result += QLatin1Char(' ');
        }
    }
    // Drops the last "; ". With no match result is empty, chop does nothing and the answer is
    // still true.
    result.chop(2);
    text += result;
    return true;
}

bool CookieStore::setCookieFromHeader(const QUrl& url, const QString& value)
{
    if (url.isEmpty() || value.isEmpty())
        return false;
    const int64_t now = nowSeconds();
    auto record = std::make_unique<CookieRecord>();
    // Read once, so a later change of the setting has no effect until the program restarts.
    static const int maxBytes = int(bundleLimit("CookieMaxBytes", 4096));
    if (!parseSetCookie(*record, url, value, now) || !isStorableCookieText(*record, maxBytes)
        || !validateCookieDomain(*record, url))
        return false;
    // One spelling per domain, so that lookups (hosts are lower case) find it.
    record->domain = record->domain.toLower();

    CookieCache& cache = CookieCache::instance();
    // The domain's stored cookies come first, or its next save would drop them.
    loadDomain(record->domain);
    // The old cookie is destroyed here. An expired replacement is not added afterwards, which is
    // how a site deletes a cookie.
    cache.takeNamesake(*record);
    auto entry = std::make_unique<CookieEntry>(std::move(record));
    if (entry->record().expiry == 0 || entry->expiryState(now) != CookieEntry::Expired)
        cache.add(std::move(entry), false);
    m_dirty = true;
    return true;
}

void CookieStore::flushIfDirty()
{
    if (!m_dirty)
        return;
    // m_dirty is cleared once the save is scheduled, not once it is written; what still needs
    // writing is told by each domain's saved flag.
    m_rw->scheduleSave();
    m_dirty = false;
}

void CookieStore::clearAll()
{
    m_dirty = true;
    // Memory goes first, so a save already pending finds no old cookies to write back.
    CookieCache::instance().clear();
    const QString folder = m_rw->folder();
    QString aside = folder;
    // With the slash left on, ".tmp" would name something inside the folder instead of beside it.
    stripTrailingSlash(aside);
    aside += QStringLiteral(".tmp");
    // A folder left aside by an earlier clear would block the move.
    if (directoryExists(aside))
        removeDirectory(aside, true);
    // The move takes all files away in one step; when it fails they are deleted in place.
    if (moveFile(folder, aside))
        removeDirectory(aside, true);
    else
        removeDirectoryContents(folder);
    createDirectory(folder);
    CoreIOCache::instance().setDisabled(true);
    CoreIOCache::instance().setDisabled(false);
}
