/*
 * Works out each server address from up to three sources: the block in ServerAddr.ini, the
 * configured defaults, then the built-in constants. instance() loads the dispatch, statistics and
 * override values once and takes no lock. safetyAddress() reads the file on its own and caches the
 * result under its own mutex, so another thread can call it without touching the shared object.
 */
#include "services/dispatch/ServerAddr.h"
#include "foundation/files/AppFolders.h"
#include "foundation/settings/CSettingManager.h"
#include "services/usdata/DataFileIO.h"
#include "services/usdata/KeyValueLine.h"
#include <QHash>
#include <QStringList>
#include <memory>
#include <mutex>

namespace {

std::unique_ptr<ServerAddr>& holder()
{
    static std::unique_ptr<ServerAddr> address;
    return address;
}

struct Default {
    const char* key;
    const char* builtIn;
};

constexpr Default kMain { "MainDispAddr", "http://dispatch.brisenda.net:80" };
constexpr Default kSpare1 { "SubDispAddr1", "http://dispatch2.brisenda.net:80" };
constexpr Default kSpare2 { "SubDispAddr2", "http://dispatch3.brisenda.net:80" };
constexpr Default kStat1 { "StatAddr1", "https://stat.brisenda.net:443/?dataver=pb" };
constexpr Default kStat2 { "StatAddr2", "http://stat.brisenda.net:80/?dataver=pb" };
constexpr Default kSafety { "SafetyAddr", "http://safe.brisenda.net/urlsafe" };

// The engine thread reads the safety address; it has a lock of its own.
struct SafetyAddress {
    std::mutex mutex;
    bool loaded = false;
    QString address;
};
SafetyAddress& safety()
{
    // Never deleted, so a thread still running at process exit finds a valid mutex.
    static SafetyAddress* s = new SafetyAddress;
    return *s;
}

QString defaultOf(const Default& d)
{
    // bundleValue reads the settings snapshot: safe on the engine thread too.
    if (const CSettingManager* settings = CSettingManager::existingInstance()) {
        const QString configured = settings->bundleValue(QStringLiteral("ServerDefaults"), QLatin1String(d.key));
        if (!configured.isEmpty())
            return configured;
    }
    return QLatin1String(d.builtIn);
}

// The block's key/value pairs; false without "[ServerAddrEnd]".
bool readBlock(QHash<QString, QString>& values)
{
    QByteArray bytes;
    if (!readDataFile(settingDirectory() + QStringLiteral("ServerAddr.ini"), bytes, 1024 * 1024))
        return false;
    bool begun = false;
    for (QString line : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (!begun) {
            // The marker's own line and everything before it are skipped; pairs count only from
            // the next line on.
            begun = line.contains(QLatin1String("[ServerAddrBegin]"));
            continue;
        }
        if (line.contains(QLatin1String("[ServerAddrEnd]")))
            return true;
        QString key, value;
        if (splitKeyValueLine(line, key, value))
            values.insert(key, value);
    }
    return false;
}

} // namespace

ServerAddr& ServerAddr::instance()
{
    std::unique_ptr<ServerAddr>& address = holder();
    if (!address) {
        address = std::make_unique<ServerAddr>();
        address->load();
    }
    return *address;
}

void ServerAddr::reset()
{
    // References from an earlier instance() are dangling after this.
    holder().reset();
    std::lock_guard<std::mutex> lock(safety().mutex);
    safety().loaded = false;
}

QString ServerAddr::safetyAddress()
{
    SafetyAddress& s = safety();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The file is read while the mutex is held, so threads that come at the same time wait and
    // then share the one result.
    if (!s.loaded) {
        QHash<QString, QString> values;
        if (!readBlock(values))
            values.clear();
        const QString value = values.value(QLatin1String(kSafety.key));
        s.address = value.isEmpty() ? defaultOf(kSafety) : value;
        s.loaded = true;
    }
    return s.address;
}

ServerAddr::ServerAddr() = default;

void ServerAddr::load()
{
    // readBlock inserts pairs as it goes, so a block cut off before its end marker leaves some
    // behind. Clearing them sends every address to its default instead of mixing the two.
    QHash<QString, QString> values;
    if (!readBlock(values))
        values.clear();
    const auto take = [&values](const Default& d) {
        // A key with an empty value counts the same as a missing one.
        const QString value = values.value(QLatin1String(d.key));
        return value.isEmpty() ? defaultOf(d) : value;
    };
    mainDispatchAddress = take(kMain);
    spareDispatchAddress1 = take(kSpare1);
    spareDispatchAddress2 = take(kSpare2);
    statisticsAddress1 = take(kStat1);
    statisticsAddress2 = take(kStat2);
    // The overrides have no default: empty means none, and DispatcherService then goes by the
    // reply.
    proxyOverride = values.value(QStringLiteral("VqProxy"));
    foxyServerOverride = values.value(QStringLiteral("FoxyServer"));
}
