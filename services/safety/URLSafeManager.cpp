/*
 * Answers host ratings from a table in memory and turns a miss into a URLSafeHandler, kept in
 * m_pending under its client. A handler that gets a reply writes the level back through store, so
 * later checks of that host need no exchange. The table is loaded at construction and written at
 * destruction, so answers gathered in a run reach the file through shutdown.
 */
#include "services/safety/URLSafeManager.h"

#include "foundation/files/AppFolders.h"
#include "foundation/files/WholeFileWriter.h"
#include "foundation/settings/CSettingManager.h"
#include "platform/core/Clock.h"
#include "services/dispatch/ServerAddr.h"
#include "services/safety/URLSafeClient.h"
#include "services/safety/URLSafeHandler.h"
#include <QFile>
#include <QStringList>
#include <atomic>

namespace {

URLSafeManager*& holder()
{
    static URLSafeManager* manager = nullptr;
    return manager;
}

// Lives outside the manager, so a shutdown does not reset it. URLSafeHandler::start still runs at
// a count of 2 and refuses from 3 on.
std::atomic<int> s_failures { 0 };

// The longest line the file reader takes, line feed included.
constexpr int kMaxLine = 512;

} // namespace

URLSafeClient::~URLSafeClient()
{
    // Looks without creating: a client destroyed after shutdown must not bring a new manager to
    // life.
    if (URLSafeManager* manager = URLSafeManager::existingInstance())
        manager->dropClient(this);
}

URLSafeManager& URLSafeManager::instance()
{
    if (!holder())
        holder() = new URLSafeManager;
    return *holder();
}

URLSafeManager* URLSafeManager::existingInstance()
{
    return holder();
}

void URLSafeManager::shutdown()
{
    delete holder();
    holder() = nullptr;
}

int URLSafeManager::failureCount()
{
    return s_failures.load();
}

void URLSafeManager::setFailureCount(int count)
{
    s_failures = count;
}

QString URLSafeManager::serverAddress()
{
    return ServerAddr::safetyAddress();
}

QString URLSafeManager::hostOf(const QUrl& url)
{
    QString host = url.host();
    if (host.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        host.remove(0, 4);
    return host;
}

URLSafeManager::URLSafeManager()
    : m_cachePath(productDataDirectory() + QStringLiteral("SafeHosts"))
{
    addTrustedHosts();
    readCacheFile();
}

URLSafeManager::~URLSafeManager()
{
    // Handlers first: none of them reports into a table being written.
    const auto pending = m_pending;
    // The map is emptied before the deletes, so it holds no pointer to a handler that is already
    // gone.
    m_pending.clear();
    for (URLSafeHandler* handler : pending)
        delete handler;
    writeCacheFile();
}

void URLSafeManager::addTrustedHosts()
{
    QString list;
    if (const CSettingManager* settings = CSettingManager::existingInstance())
        list = settings->bundleValue(QStringLiteral("ServerDefaults"), QStringLiteral("TrustedHosts"));
    for (QString host : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        host = host.trimmed().toLower();
        // Time 0 marks the entry as trusted. A list such as " A.com ,,b.org" yields "a.com" and
        // "b.org".
        if (!host.isEmpty())
            m_hosts.insert(host, Entry { 0, 0 });
    }
}

void URLSafeManager::readCacheFile()
{
    m_loadTime = platform::Clock::now();
    QFile file(m_cachePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        QByteArray line = file.readLine(kMaxLine);
        // A last line without a line feed still counts as whole.
        const bool whole = line.endsWith('\n') || file.atEnd();
        if (!whole) {
            // Longer than any line this manager writes: skipped to its end.
            while (!file.atEnd() && !file.readLine(kMaxLine).endsWith('\n')) { }
            continue;
        }
        if (line.endsWith('\n'))
            line.chop(1);
        const QStringList parts = QString::fromUtf8(line).split(QLatin1Char('`'), Qt::SkipEmptyParts);
        if (parts.size() != 3)
            continue;
        bool timeOk = false, levelOk = false;
        const double time = parts[1].toDouble(&timeOk);
        const int level = parts[2].toInt(&levelOk);
        if (!timeOk || !levelOk)
            continue;
        // Age is tested at load, not in lookup. With a load time of 1000000, an entry of time
        // 395200 is exactly kEntryLife old and stays; one of 395199 is over by 1 and is dropped.
        if (m_loadTime - time - kEntryLife > 0.1)
            continue;
        m_hosts.insert(parts[0], Entry { time, level });
    }
}

void URLSafeManager::writeCacheFile()
{
    QByteArray text;
    for (auto it = m_hosts.constBegin(); it != m_hosts.constEnd(); ++it) {
        if (it->time < 0.1)
            continue;
        text += it.key().toUtf8();
        text += '`';
        // Six significant digits are kept: 750123456 is written as 7.50123e+08, a loss of some
        // hundreds against a life of 604800.
        text += QString::asprintf("%.6lg", it->time).toUtf8();
        text += '`';
        text += QByteArray::number(it->level);
        text += '\n';
    }
    // The table is empty from here on, so this belongs at the end of the manager's life.
    m_hosts.clear();
    writeWholeFile(m_cachePath, text);
}

bool URLSafeManager::lookup(const QString& host, QString& key, int& level) const
{
    // For "a.b.example.com" the order is the full name, "example.com", then "b.example.com"; the
    // first entry found wins, so the two-label name goes before the three-label one. A host with
    // one dot is tried only as itself.
    QStringList candidates { host };
    const int dots = host.count(QLatin1Char('.'));
    if (dots >= 2)
        candidates << host.section(QLatin1Char('.'), -2);
    if (dots >= 3)
        candidates << host.section(QLatin1Char('.'), -3);
    for (const QString& candidate : candidates) {
        auto it = m_hosts.constFind(candidate);
        if (it != m_hosts.constEnd()) {
            key = candidate;
            level = it->level;
            return true;
        }
    }
    return false;
}

void URLSafeManager::store(const QString& key, int level)
{
    // Replaces an earlier entry of the key and restarts its week.
    m_hosts.insert(key, Entry { platform::Clock::now(), level });
}

void URLSafeManager::check(const QUrl& url, URLSafeClient* client)
{
    if (!client)
        return;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    const QString host = hostOf(url);
    QString key;
    int level = 0;
    if (lookup(host, key, level)) {
        // The client is called before check returns, so it must be ready for the answer when it
        // asks.
        client->onResult(key, level);
        return;
    }
    // One handler per client: inserting over an old one would lose its pointer without deleting
    // it.
    dropClient(client);
    auto* handler = new URLSafeHandler(*this, QString::fromUtf8(url.toEncoded()), client);
    if (handler->start()) {
        m_pending.insert(client, handler);
        return;
    }
    delete handler;
    // Reported but not stored, so the next check of this host tries the server again.
    client->onResult(host, kUnanswered);
}

void URLSafeManager::dropClient(URLSafeClient* client)
{
    // take removes the entry before the delete and gives null for a client without a pending
    // check.
    if (URLSafeHandler* handler = m_pending.take(client))
        delete handler;
}
