#pragma once
#include "foundation/thread/Timer.h"

#include <QMap>
#include <QString>

// The opaque user-information strings the compression proxy hands out in its
// reply headers, one per host and one for all sites, sent back with later
// requests. Kept in "DomainUserInfo.ini" (host=text lines) and
// "GlobalUserInfo.ini" of the configuration folder, written one second after
// a change. Values are session strings of the proxy, stored as plain text in
// files only the user can read. Engine thread only.
class ProxyUserInfo {
public:
    static constexpr int kDomainFileMax = 10240;
    static constexpr int kGlobalFileMax = 512;

    // The process's object, loaded from the configuration folder when made.
    static ProxyUserInfo& shared();
    // An object over the files of the given folder (ending in "/").
    explicit ProxyUserInfo(const QString& folder);
    ProxyUserInfo(const ProxyUserInfo&) = delete;
    ProxyUserInfo& operator=(const ProxyUserInfo&) = delete;

    // CR and LF are taken out of hosts and texts: they would end a line.
    void setDomainInfo(const QString& host, const QString& text);
    void setGlobalInfo(const QString& text);
    QString domainInfo(const QString& host) const { return m_domainInfo.value(host); }
    const QString& globalInfo() const { return m_globalInfo; }

    const QString& domainPath() const { return m_domainPath; }
    const QString& globalPath() const { return m_globalPath; }

private:
    void load();
    void loadDomainFile();
    void loadGlobalFile();
    void scheduleSave(bool& dirty);
    void saveTimerFired(Timer<ProxyUserInfo>*);

    QString m_domainPath;
    QString m_globalPath;
    QMap<QString, QString> m_domainInfo;
    QString m_globalInfo;
    Timer<ProxyUserInfo> m_saveTimer;
    bool m_domainDirty = false;
    bool m_globalDirty = false;
};
