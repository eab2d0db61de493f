#pragma once
#include <QString>
#include <QUrl>
#include <memory>

class CookieRW;

// Which cookies a header gets and how it is written: documentMode leaves out
// httpOnly cookies (a script's document.cookie); withDomainPath gives the
// annotated form of the compression proxy.
struct CookieHeaderOptions {
    bool documentMode = false;
    bool withDomainPath = false;
};

// The engine's one cookie jar: every cookie in memory by domain (CookieCache),
// long-lived ones in one file per domain, read the first time the domain is
// needed. Engine thread only. Cookie texts are byte strings, one character
// per byte as they travel in HTTP (and as the files keep them): callers with
// Unicode text hand over its UTF-8 bytes.
class CookieStore {
public:
    static CookieStore& instance();
    static bool exists();
    // Creates the store; cookies are always enabled.
    static bool initialize();
    // Shutdown: saves every unsaved domain and deletes the store.
    static void releaseStore();

    // Appends the cookie text for url; false (nothing appended) for an empty
    // URL or a host without domain candidates. Secure cookies go only to https.
    bool cookieHeaderForUrl(const QUrl& url, QString& text, const CookieHeaderOptions& options = CookieHeaderOptions());
    // Parses and stores one Set-Cookie value; false when refused.
    bool setCookieFromHeader(const QUrl& url, const QString& value);
    // After a main-frame load: schedules the save when anything changed.
    void flushIfDirty();
    // Every cookie, in memory and on disk.
    void clearAll();

    bool isDirty() const { return m_dirty; }
    CookieRW& rw() { return *m_rw; }

    CookieStore();
    ~CookieStore();
    CookieStore(const CookieStore&) = delete;
    CookieStore& operator=(const CookieStore&) = delete;

private:
    // Reads the domain's file into the cache unless the domain is there.
    void loadDomain(const QString& key);

    bool m_dirty = false;
    std::unique_ptr<CookieRW> m_rw;
};
