/*
 * Moves cookies between CookieCache and one file per domain. saveAll passes each unsaved domain to
 * writeDomain, from the zero-delay timer or the destructor; readDomain turns a file back into
 * entries, which the caller puts in the cache. Both directions depend on the one record layout of
 * cookieRecordBytes and readCookie, and both update the IO cache's answer about a file they write
 * or remove, which CookieStore asks before it has a file read.
 */
#include "net/cookie/CookieRW.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/IOCache.h"
#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/files/WholeFileWriter.h"
#include "foundation/records/Pickle.h"
#include "net/cookie/CookieCache.h"
#include "net/cookie/CookieDomains.h"
#include "net/cookie/CookieEntry.h"
#include "platform/core/Clock.h"
#include <QtDebug>

namespace {
int64_t nowSeconds()
{
    return int64_t(platform::Clock::now());
}

// The existence answers of the IO cache follow what was written, so a domain
// evicted and saved is found again by the next lookup.
void rememberExistence(const QString& path, bool exists)
{
    CoreIOCache::instance().insert(path, new CachedFileIO(path, exists));
}

bool readCookie(const Pickle& p, CookieRecord& r)
{
    // The position moves on with each read, so the reads must keep the order in which
    // cookieRecordBytes writes the fields.
    const char* it = nullptr;
    uint32_t secure = 0, httpOnly = 0;
    int64_t expiry = 0;
    if (!p.readString(it, r.name) || !p.readString(it, r.value) || !p.readString(it, r.domain) || !p.readString(it, r.path))
        return false;
    if (!p.read32(it, &secure) || !p.read32(it, &httpOnly) || !p.read64(it, &expiry))
        return false;
    r.secure = secure != 0;
    r.httpOnly = httpOnly != 0;
    r.expiry = expiry;
    return true;
}
}

CookieRW::CookieRW()
    : m_folder(cookieDirectory())
    , m_saveTimer(this, &CookieRW::onSaveTimer)
{
    if (!directoryExists(m_folder))
        createDirectory(m_folder);
}

CookieRW::~CookieRW()
{
    saveAll();
}

// The name is joined without a separator, so m_folder has to end with one. An empty answer makes
// writeDomain report success and readDomain fail, which leaves the domain in memory.
QString CookieRW::domainFilePath(const QString& key) const
{
    const QString dotted = domainKeyFor(key);
    if (!isFileSafeDomainKey(dotted))
        return QString();
    return m_folder + QLatin1Char('@') + dotted + QStringLiteral(".cok");
}

QByteArray CookieRW::headerRecordBytes()
{
    Pickle p;
    // readDomain removes a file whose first record lacks this tag, so a changed kTag discards the
    // files already written.
    const uint32_t tag = kTag;
    p.writeBytes(&tag, 4);
    return QByteArray(p.data(), p.size());
}

QByteArray CookieRW::cookieRecordBytes(const CookieEntry& entry)
{
    const CookieRecord& r = entry.record();
    Pickle p;
    p.writeString(r.name);
    p.writeString(r.value);
    p.writeString(r.domain);
    p.writeString(r.path);
    const uint32_t secure = r.secure ? 1 : 0;
    const uint32_t httpOnly = r.httpOnly ? 1 : 0;
    const int64_t expiry = r.expiry;
    p.writeBytes(&secure, 4);
    p.writeBytes(&httpOnly, 4);
    p.writeBytes(&expiry, 8);
    return QByteArray(p.data(), p.size());
}

bool CookieRW::writeDomain(const CookieDomainEntry& domain, const QString& key)
{
    const QString path = domainFilePath(key);
    if (path.isEmpty())
        return true; // nothing of it may reach a file
    const int64_t now = nowSeconds();
    QByteArray bytes;
    for (const auto& entry : domain.cookies) {
        if (entry->expiryState(now) != CookieEntry::Persistent)
            continue;
        const QByteArray record = cookieRecordBytes(*entry);
        // recordEnd in readDomain refuses a record above 4096 bytes and the read fails with it, so
        // one such cookie would cost the domain its others.
        if (record.size() > kRecordLimit)
            continue; // could never be read back through one buffer
        // The header is added with the first cookie that qualifies, so empty bytes after the loop
        // mean there is nothing to keep.
        if (bytes.isEmpty())
            bytes = headerRecordBytes();
        bytes += record;
    }
    if (bytes.isEmpty()) {
        // Nothing left to keep: an old file would bring deleted cookies back.
        if (fileExists(path) && !removeFile(path))
            return false;
        rememberExistence(path, false);
        return true;
    }
    if (!writeWholeFile(path, bytes)) {
        qWarning("cookie file of %s could not be written", qPrintable(key));
        return false;
    }
    rememberExistence(path, true);
    return true;
}

bool CookieRW::readDomain(const QString& path, std::vector<std::unique_ptr<CookieEntry>>& list)
{
    UniformDataHandler file;
    if (path.isEmpty() || !file.open(path, 1))
        return false;
    QByteArray bytes;
    char chunk[kRecordLimit];
    for (;;) {
        const int64_t n = file.read(chunk, sizeof chunk);
        if (n < 0) {
            file.close();
            return false;
        }
        if (n == 0)
            break;
        bytes.append(chunk, int(n));
    }
    file.close();

    const char* begin = bytes.constData();
    const char* end = begin + bytes.size();
    // Answers where the record ends, or null when no whole record is found or it is longer than
    // kRecordLimit.
    auto recordEnd = [end](const char* at) -> const char* {
        const char* next = Pickle::findNext(Pickle::kHeaderSize, at, end);
        return next && next - at <= kRecordLimit ? next : nullptr;
    };
    const char* at = begin;
    const char* next = recordEnd(at);
    if (!next)
        return false; // cut or oversized: the file stays
    {
        Pickle header;
        const char* it = nullptr;
        uint32_t tag = 0;
        if (!header.adoptBuffer(at, int(next - at)) || !header.read32(it, &tag) || tag != kTag) {
            removeFile(path);
            rememberExistence(path, false);
            return false;
        }
    }
    const int64_t now = nowSeconds();
    for (at = next; at < end; at = next) {
        next = recordEnd(at);
        // A cut tail fails the whole read although list may already hold entries, and the file is
        // kept; a delimited record that cannot be decoded removes the file.
        if (!next)
            return false;
        Pickle p;
        auto record = std::make_unique<CookieRecord>();
        if (!p.adoptBuffer(at, int(next - at)) || !readCookie(p, *record)) {
            removeFile(path);
            rememberExistence(path, false);
            return false;
        }
        auto entry = std::make_unique<CookieEntry>(std::move(record));
        // ShortLived cookies are taken too: one saved with 1500 seconds left may have 600 left
        // now.
        if (entry->expiryState(now) != CookieEntry::Expired)
            list.push_back(std::move(entry));
    }
    return true;
}

void CookieRW::scheduleSave()
{
    // Calls made before the timer fires share one save.
    if (!m_saveTimer.isActive())
        m_saveTimer.startOneShot(0);
}

void CookieRW::saveAll()
{
    if (!CookieCache::exists())
        return;
    CookieCache& cache = CookieCache::instance();
    for (auto it = cache.domains().cbegin(); it != cache.domains().cend(); ++it) {
        // The loop changes the saved flags but not the hash, so the iterator stays valid. A failed
        // write leaves its flag unset, and the next saveAll tries that domain again.
        if (!it.value()->saved && writeDomain(*it.value(), it.key()))
            it.value()->saved = true;
    }
}

void CookieRW::onSaveTimer(Timer<CookieRW>*)
{
    saveAll();
}
