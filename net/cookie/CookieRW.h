#pragma once
#include "foundation/thread/Timer.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class CookieEntry;
struct CookieDomainEntry;

// The cookie files: one per domain key in the cookie folder, named
// "@" + key + ".cok", a header record "cok\0" and one Pickle record per
// cookie that lives more than 1000 more seconds. Saves all unsaved domains
// from a zero-delay timer and when destroyed. Engine thread only.
class CookieRW {
public:
    static constexpr int kRecordLimit = 4096;
    static constexpr uint32_t kTag = 0x006B6F63; // "cok\0"

    // Creates the cookie folder when it is missing.
    CookieRW();
    // Saves every unsaved domain.
    ~CookieRW();
    CookieRW(const CookieRW&) = delete;
    CookieRW& operator=(const CookieRW&) = delete;

    // Writes the domain's persistent cookies over its file; a domain with
    // none left removes its file. False when the file could not be written.
    bool writeDomain(const CookieDomainEntry& domain, const QString& key);
    // Appends the live cookies of the file to list; false for a missing,
    // cut or damaged file (a damaged one is removed), and then the caller
    // drops whatever was appended.
    bool readDomain(const QString& path, std::vector<std::unique_ptr<CookieEntry>>& list);
    void scheduleSave();
    bool savePending() const { return m_saveTimer.isActive(); }
    void saveAll();

    const QString& folder() const { return m_folder; }
    // The file of a domain key; empty for a key that is not a plain host
    // name (it stays in memory only).
    QString domainFilePath(const QString& key) const;
    // One cookie's record as the file holds it.
    static QByteArray cookieRecordBytes(const CookieEntry& entry);
    static QByteArray headerRecordBytes();

private:
    void onSaveTimer(Timer<CookieRW>*);

    QString m_folder;
    Timer<CookieRW> m_saveTimer;
};
