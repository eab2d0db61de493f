#pragma once
#include "net/cookie/CookieEntry.h"
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

// The cookies of one domain key, in the order they were added.
struct CookieDomainEntry {
    std::vector<std::unique_ptr<CookieEntry>> cookies;
    bool saved = false; // the domain's file holds what memory holds
    uint32_t size = 0;
};

// Every cookie in memory, by domain key (".example.com"), under a memory
// budget kept by evicting whole domains, oldest domain first. Engine thread
// only; destroyed at program exit.
class CookieCache {
public:
    static CookieCache& instance();
    static bool exists();

    CookieCache();
    ~CookieCache();
    CookieCache(const CookieCache&) = delete;
    CookieCache& operator=(const CookieCache&) = delete;

    // Stores the entry under its domain, evicting other domains first when
    // the budget would be exceeded (unsaved ones are written to disk first).
    // The domain is saved afterwards only when the entry came from its file.
    void add(std::unique_ptr<CookieEntry> entry, bool fromFile);
    // Removes and answers the first cookie of the same name, domain and path.
    std::unique_ptr<CookieEntry> takeNamesake(const CookieRecord& record);
    CookieDomainEntry* domain(const QString& key);
    void clear();

    const QHash<QString, CookieDomainEntry*>& domains() const { return m_domains; }
    const QStringList& order() const { return m_order; }
    uint32_t total() const { return m_total; }
    uint32_t limit() const { return m_limit; }
    // The budget follows the memory at hand; tests set their own.
    void setLimit(uint32_t limit) { m_limit = limit; }
    // At most this many cookies per domain key; the oldest goes first.
    uint32_t perDomainLimit() const { return m_perDomainLimit; }
    void setPerDomainLimit(uint32_t limit) { m_perDomainLimit = limit; }

private:
    void evict(const QString& keepDomain, uint32_t size);

    QHash<QString, CookieDomainEntry*> m_domains; // owned
    QStringList m_order;
    uint32_t m_total = 0;
    uint32_t m_limit;
    uint32_t m_perDomainLimit;
};
