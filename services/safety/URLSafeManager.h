#pragma once
#include <QHash>
#include <QString>
#include <QUrl>
#include <memory>

class URLSafeClient;
class URLSafeHandler;

// Rates the hosts of the pages the engine opens: at once from the host table
// (the trusted hosts of the bundle at level 0, and earlier answers kept for a
// week in "SafeHosts"), else through the safety server. Engine thread only.
//
// Levels: 0 trusted; 10 unanswered (no server, refused, exchange failed, no
// verdict); anything else is the server's scan result.
class URLSafeManager {
public:
    static constexpr int kUnanswered = 10;
    static constexpr double kEntryLife = 604800;

    // Created on first use: the trusted hosts, then the cache file.
    static URLSafeManager& instance();
    static URLSafeManager* existingInstance();
    // Deletes the manager: its pending checks, then "SafeHosts" is written.
    static void shutdown();

    URLSafeManager();
    ~URLSafeManager();

    // Answers the client through onResult, at once from the table or later
    // from the server. Only http and https pages get an answer.
    void check(const QUrl& url, URLSafeClient* client);
    // Deletes the client's pending check, if any.
    void dropClient(URLSafeClient* client);

    // The table: the host, then its last two labels, then its last three.
    bool lookup(const QString& host, QString& key, int& level) const;
    void store(const QString& key, int level);
    int pendingCount() const { return int(m_pending.size()); }

    // Exchanges failed in a row since the last reply; process-wide.
    static int failureCount();
    static void setFailureCount(int count);
    // The address the requests go to ("SafetyAddr"); empty: no checks.
    static QString serverAddress();
    // The host without a leading "www." (any case).
    static QString hostOf(const QUrl& url);

private:
    struct Entry {
        double time = 0; // 0 for trusted hosts, which are never written
        int level = 0;
    };
    void addTrustedHosts();
    void readCacheFile();
    void writeCacheFile();

    QHash<URLSafeClient*, URLSafeHandler*> m_pending;
    QHash<QString, Entry> m_hosts;
    QString m_cachePath;
    double m_loadTime = 0;
};
