/*
 * Counts usage in the tables of m_data, keeps them in the data file between runs and uploads them
 * when due. Counting methods raise a table entry and ask isUploadDue(); upload() picks an address,
 * and sendTo() builds the body and keeps a copy of the tables in m_sent. onResponse() takes that
 * copy off the live tables, so counts made during the request survive, while onError() tries a
 * second address or leaves the counts for later. Marker files, set at the start and removed by
 * endService(), show the next start whether the last run ended in order.
 */
#include "services/stats/StatsService.h"

#include "foundation/resources/ResourceConfig.h"
#include "foundation/settings/CSettingManager.h"
#include "platform/core/Clock.h"
#include "services/dispatch/ServerAddr.h"
#include "services/envelope/MessagePacker.h"
#include "services/envelope/PackIdentityOf.h"
#include "services/mobile/MobileInfo.h"
#include "services/mobile/ScreenMetrics.h"
#include "services/proto/StatsMessages.h"
#include "services/server/DataVersionSuffix.h"
#include "services/server/ServerHandler.h"
#include "services/stats/StatsDataFile.h"
#include "services/usdata/UsDataModel.h"
#include "services/usdata/UsDataService.h"
#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QUrl>

namespace {

// Owns the one service. After destroyInstance() the next instance() makes a new one, which reads
// the data file again.
std::unique_ptr<StatsService>& holder()
{
    static std::unique_ptr<StatsService> service;
    return service;
}

constexpr int kAdvanceGroup = 4;
// Both times are in seconds, like Clock::now(): one day, and five minutes as the shortest pause
// before an upload caused by visits.
constexpr double kDay = 86400;
constexpr double kVisitPause = 300;
constexpr int kVisitThreshold = 50;

const char* markerName(int type)
{
    switch (type) {
    case StatsService::AdaptMarker: return "crashadapt";
    case StatsService::ZoomMarker: return "crashzoom";
    case StatsService::RunMarker: return "crash";
    case StatsService::BackgroundMarker: return "crashbg";
    case StatsService::PluginMarker: return "crashplugin";
    default: return nullptr;
    }
}

// The position in the list is the reported number, "wifi" giving "net_3", so entries must not be
// reordered. A name not in the list gives "net_99".
QString networkLabel(const QString& accessPoint)
{
    static const char* const names[] = { "cmwap", "uniwap", "cmnet", "wifi", "uninet", "3gwap", "3gnet", "ctwap", "ctnet" };
    for (int i = 0; i < 9; ++i) {
        if (accessPoint == QLatin1String(names[i]))
            return QStringLiteral("net_%1").arg(i);
    }
    return QStringLiteral("net_99");
}

void addBrowser(RepeatedPtrField<Browser>& field, const QString& url, int count)
{
    Browser* entry = field.add();
    entry->req_url.assign(url.toUtf8());
    entry->req_num = count;
}

void addKeyValue(RepeatedPtrField<KeyValue>& field, const QString& key, const QString& value)
{
    KeyValue* entry = field.add();
    entry->key.assign(key.toUtf8());
    entry->value.assign(value.toUtf8());
}

// The same "a:1;b:2;" form as in the data file, without the leading name.
QString counterText(const StatsTable& table)
{
    QString text;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        text += it.key() + QLatin1Char(':') + QString::number(it.value()) + QLatin1Char(';');
    return text;
}

void subtract(StatsTable& table, const StatsTable& sent)
{
    for (auto it = sent.constBegin(); it != sent.constEnd(); ++it) {
        auto current = table.find(it.key());
        if (current == table.end())
            continue;
        *current -= it.value();
        // With 5 counted and 3 sent, 2 remain; an entry that reaches 0 is removed, so the next
        // upload does not list it.
        if (*current <= 0)
            table.erase(current);
    }
}

} // namespace

StatsService* StatsService::instance()
{
    std::unique_ptr<StatsService>& service = holder();
    if (!service)
        service = std::make_unique<StatsService>();
    return service.get();
}

StatsService* StatsService::existingInstance()
{
    return holder().get();
}

void StatsService::destroyInstance()
{
    holder().reset();
}

QString StatsService::dataFilePath()
{
    return ResourceConfig::instance().filePath(QStringLiteral("config"), QStringLiteral("statsdata"));
}

// Empty for an unknown type or without a config folder; setCrashFlag() then does nothing and the
// check sees no marker.
QString StatsService::markerPath(int type)
{
    const char* name = markerName(type);
    const QString folder = ResourceConfig::instance().directory(QStringLiteral("config"));
    return name && !folder.isEmpty() ? folder + QLatin1String(name) : QString();
}

StatsService::StatsService()
{
    // Loading replaces m_data as a whole, so it has to come before the marker check, which adds
    // counts.
    load();
    if (CSettingManager* settings = CSettingManager::existingInstance()) {
        settings->addListener(kAdvanceGroup, this);
        m_enablePlugin = settings->values().advance.EnablePlugin;
    }
    crashMarkerCheck();
}

StatsService::~StatsService()
{
    if (CSettingManager* settings = CSettingManager::existingInstance())
        settings->removeListener(kAdvanceGroup, this);
    // The handler has this object as its client, so it is cancelled before the object goes.
    if (m_handler)
        m_handler->cancel();
    m_handler.reset();
    m_serverRequest.reset();
}

void StatsService::settingsChanged()
{
    if (const CSettingManager* settings = CSettingManager::existingInstance())
        m_enablePlugin = settings->values().advance.EnablePlugin;
}

// Statistics count as enabled until a user-data model exists and says otherwise.
bool StatsService::isDisabled() const
{
    const UsDataService* service = UsDataService::existingInstance();
    return service && service->model() && !service->model()->baseInfo().statsSwitch;
}

bool StatsService::isUploadDue(int kind, int count) const
{
    // One count is enough once a day has passed. Kind 1, the visits, also becomes due earlier: 50
    // visits at 300 s are due, 49 visits or 299 s are not.
    const double elapsed = platform::Clock::now() - m_data.lastUploadTime;
    if (count > 0 && elapsed >= kDay)
        return true;
    return kind == 1 && count >= kVisitThreshold && elapsed >= kVisitPause;
}

// ---------------------------------------------------------------- files

bool StatsService::load()
{
    StatsData read;
    const bool ok = StatsDataFile::load(dataFilePath(), read);
    // Taken over even when loading failed, with whatever the parser had read by then.
    m_data = read;
    m_visitCount = 0;
    if (ok) {
        // The visit count is not stored; it is rebuilt as the sum over the hosts, so 3 and 4
        // visits give 7.
        for (int count : m_data.visitedHosts)
            m_visitCount += count;
    } else {
        // Without a usable file the first day starts now; a time of 0 would make the very first
        // count due for upload.
        m_data.lastUploadTime = platform::Clock::now();
    }
    return ok;
}

bool StatsService::save()
{
    // Switched off, the service empties its tables before writing, so the file keeps only the
    // upload time.
    if (isDisabled())
        m_data.clear();
    // The file takes the summaries as they stand, so they are rebuilt from the counters first.
    for (auto it = m_data.loadingStats.begin(); it != m_data.loadingStats.end(); ++it)
        *it = StatsDataFile::loadingSummary(m_data, it.key());
    return StatsDataFile::save(dataFilePath(), m_data);
}

void StatsService::resetAndSave()
{
    m_data.clear();
    m_visitCount = 0;
    m_data.lastUploadTime = platform::Clock::now();
    save();
}

// ---------------------------------------------------------------- counting

void StatsService::count(const QString& label)
{
    ++m_data.funStateStats[label];
}

void StatsService::addVisitedUrl(const QString& url, bool mobilePage, bool readAhead)
{
    if (isDisabled())
        return;
    // Only the host is kept, never the path or query. A URL without a host, such as "about:blank",
    // is not counted at all.
    const QString host = QUrl(url).host(QUrl::FullyDecoded);
    if (host.isEmpty())
        return;
    // This can itself start an upload. The visit counted below is then not in the copy that was
    // sent and stays for the next one.
    countFunStates();
    count(mobilePage ? QStringLiteral("site_1") : QStringLiteral("site_2"));
    if (readAhead)
        count(QStringLiteral("rdm_1"));
    ++m_data.visitedHosts[host];
    ++m_visitCount;
    if (isUploadDue(1, m_visitCount))
        upload();
}

// Counts one aspect of the current settings or screen under a label. Kind 0 counts two: layout 2
// with a proxy gives "scn_0" and "scn_6", layout 1 without one "scn_1" and "scn_3". Kind 5 counts
// landscape only, and a kind without a case counts nothing.
void StatsService::countKind(int kind)
{
    const CSettingManager* settings = CSettingManager::existingInstance();
    if (!settings)
        return;
    const SettingValues& values = settings->values();
    QString label;
    QString second;
    switch (kind) {
    case 0: {
        const int layout = values.page.LayoutStyle;
        const bool proxy = values.advance.VQProxyMode != 0;
        if (layout == 2) {
            label = QStringLiteral("scn_0");
            second = proxy ? QStringLiteral("scn_6") : QStringLiteral("scn_4");
        } else if (layout == 0 || layout == 1) {
            label = QStringLiteral("scn_1");
            second = proxy ? QStringLiteral("scn_5") : QStringLiteral("scn_3");
        }
        break;
    }
    case 1:
        label = networkLabel(CSettingManager::otherNetworkName());
        break;
    case 2:
        label = values.ui.FullScreen ? QStringLiteral("fsc_1") : QStringLiteral("fsc_0");
        break;
    case 4:
        label = values.ui.CurrentTheme == QLatin1String("night") ? QStringLiteral("skn_2") : QStringLiteral("skn_0");
        break;
    case 5:
        if (ScreenMetrics::instance().isLandscape())
            label = QStringLiteral("lsc_0");
        break;
    default:
        break;
    }
    if (label.isEmpty())
        return;
    count(label);
    // The label was counted just now, so the day rule decides alone: kind 0 does not use the visit
    // threshold.
    int n = m_data.funStateStats.value(label);
    if (!second.isEmpty()) {
        count(second);
        n = m_data.funStateStats.value(second);
    }
    if (isUploadDue(0, n))
        upload();
}

void StatsService::countFunStates()
{
    if (isDisabled())
        return;
    for (int kind : { 0, 4, 2, 5, 1 })
        countKind(kind);
}

// A marker is an empty file whose existence is the flag. Setting it twice or removing a missing
// one changes nothing.
void StatsService::setCrashFlag(int type, bool on)
{
    const QString path = markerPath(type);
    if (path.isEmpty())
        return;
    if (on) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    } else {
        QFile::remove(path);
    }
}

// A run, layout or plugin marker still present means that the last run did not get through
// endService(). The leftovers are counted first and then the markers of this run are set.
void StatsService::crashMarkerCheck()
{
    const auto present = [](int type) {
        const QString path = markerPath(type);
        return !path.isEmpty() && QFile::exists(path);
    };
    // All markers are read before any is changed, because the lines below remove and set the same
    // files.
    const bool adapt = present(AdaptMarker), zoom = present(ZoomMarker), run = present(RunMarker);
    const bool background = present(BackgroundMarker), plugin = present(PluginMarker);
    if (adapt)
        count(QStringLiteral("col_0"));
    else if (zoom)
        count(QStringLiteral("col_1"));
    if (plugin)
        count(QStringLiteral("col_4"));
    // The background marker outranks the run marker: with both present only "col_3" is counted,
    // not "col_2".
    if (background) {
        count(QStringLiteral("col_3"));
        setCrashFlag(BackgroundMarker, false);
    } else if (run) {
        count(QStringLiteral("col_2"));
    }
    if (plugin)
        setCrashFlag(PluginMarker, false);
    // Exactly one layout marker is wanted for this run: layout 2 sets the adapt marker and removes
    // the zoom marker, any other layout does the reverse. Without settings, 1 stands in and
    // selects zoom.
    int layout = 1;
    if (const CSettingManager* settings = CSettingManager::existingInstance())
        layout = settings->values().page.LayoutStyle;
    setCrashFlag(AdaptMarker, layout == 2);
    setCrashFlag(ZoomMarker, layout != 2);
    setCrashFlag(RunMarker, true);
}

void StatsService::endService()
{
    save();
    // The background marker is left out; crashMarkerCheck() removes it once it has been counted.
    for (int type : { RunMarker, AdaptMarker, ZoomMarker, PluginMarker })
        setCrashFlag(type, false);
}

// ---------------------------------------------------------------- upload

bool StatsService::upload()
{
    if (isDisabled()) {
        resetAndSave();
        return false;
    }
    // One upload at a time: the one in flight carries the counts so far.
    if (m_handler)
        return false;
    // Order 2 uses the second address only, 3 the first and, if that fails, the second; any other
    // value uses the first only. Without settings it is 2.
    int order = 2;
    if (const CSettingManager* settings = CSettingManager::existingInstance())
        order = settings->values().network.statisticsUploadOrder;
    const ServerAddr& addresses = ServerAddr::instance();
    // The thresholds count from the attempt, whatever its outcome.
    m_data.lastUploadTime = platform::Clock::now();
    m_visitCount = 0;
    // Marking the fallback as already tried is what keeps onError() from a second address for
    // orders other than 3.
    m_fallbackTried = order != 3;
    m_awaitingReply = true;
    const bool started = sendTo(order == 2 ? addresses.statisticsAddress2 : addresses.statisticsAddress1);
    if (!started) {
        m_awaitingReply = false;
        // No reply will come to trigger a save, so the new attempt time is written here.
        save();
    }
    // Tells that an attempt was made, not that a request went out.
    return true;
}

// Builds the body afresh from the current tables and starts the request. On false no handler is
// left, so a later upload() is not held back by the one-at-a-time check.
bool StatsService::sendTo(const QString& url)
{
    if (url.isEmpty())
        return false;
    if (m_handler)
        m_handler->cancel();
    m_handler.reset();
    m_serverRequest = std::make_unique<ServerRequest>();
    m_serverRequest->url = withDataVersion(url);
    const bool built = buildUploadBody(m_serverRequest->body);
    if (m_serverRequest->body.size() > kMaxBodyBytes) {
        // Never leaves the device: the counts are dropped.
        m_serverRequest.reset();
        resetAndSave();
        return false;
    }
    if (!built) {
        m_serverRequest.reset();
        return false;
    }
    // The copy is taken right after the body was built from the same tables, so it matches what is
    // sent.
    m_sent = m_data;
    m_handler = std::make_unique<ServerHandler>(this);
    if (!m_handler->sendRequest()) {
        m_handler.reset();
        m_serverRequest.reset();
        return false;
    }
    return true;
}

void StatsService::takeOffSent()
{
    subtract(m_data.funStateStats, m_sent.funStateStats);
    subtract(m_data.visitedHosts, m_sent.visitedHosts);
    subtract(m_data.menuStats, m_sent.menuStats);
    subtract(m_data.customStats, m_sent.customStats);
    subtract(m_data.extStats, m_sent.extStats);
    subtract(m_data.proxyStats, m_sent.proxyStats);
    // Loading entries are removed whole, each key with its eight counters, where the other tables
    // are reduced by the amount sent.
    for (auto it = m_sent.loadingStats.constBegin(); it != m_sent.loadingStats.constEnd(); ++it) {
        m_data.loadingStats.remove(it.key());
        for (const char* name : StatsData::counterNames)
            m_data.loadingCounters.remove(it.key() + QLatin1String(name));
    }
    m_sent.clear();
}

void StatsService::onResponse(const QByteArray&)
{
    // The handler is done; it may go now (it calls its client last).
    m_handler.reset();
    m_serverRequest.reset();
    m_awaitingReply = false;
    // The sent counts come off before the save; otherwise the file would bring them back at the
    // next start.
    takeOffSent();
    save();
}

void StatsService::onError(const ResourceError&)
{
    m_handler.reset();
    m_serverRequest.reset();
    // A second try makes its own copy, which also holds the counts added since the first one.
    m_sent.clear();
    if (m_awaitingReply && !m_fallbackTried) {
        // Set before sending, so a failure of the second address ends the attempt instead of
        // starting it again.
        m_fallbackTried = true;
        int order = 2;
        if (const CSettingManager* settings = CSettingManager::existingInstance())
            order = settings->values().network.statisticsUploadOrder;
        // The setting is read anew, so the second address is used only if the order is still 3.
        if (order == 3 && sendTo(ServerAddr::instance().statisticsAddress2))
            return;
    }
    // The counts stay for the next upload.
    m_awaitingReply = false;
    save();
}

// ---------------------------------------------------------------- body

bool StatsService::buildUploadBody(QByteArray& body) const
{
    const CSettingManager* settings = CSettingManager::existingInstance();
    SyncData data;
    MessagePacker::fillPackInfo(data.pack_info, settings ? packIdentityOf(settings->identity()) : PackIdentity());
    if (const MobileInfo* mobile = MobileInfo::instance()) {
        MessagePacker::fillMobleInfo(*mobile, data.mobile_info);
        MessagePacker::fillLbsInfo(mobile->cell(), data.lbs_info);
    }
    if (const UsDataService* service = UsDataService::existingInstance(); service && service->model())
        data.cp_param.assign(service->model()->baseInfo().cpParam.toUtf8());
    // Hosts, extension and menu counts each go to a list of their own; function states, custom and
    // proxy counts share ext_attr as key and value texts.
    for (auto it = m_data.visitedHosts.constBegin(); it != m_data.visitedHosts.constEnd(); ++it)
        addBrowser(data.br_f, it.key(), it.value());
    for (auto it = m_data.extStats.constBegin(); it != m_data.extStats.constEnd(); ++it)
        addBrowser(data.br_as, it.key(), it.value());
    for (auto it = m_data.menuStats.constBegin(); it != m_data.menuStats.constEnd(); ++it)
        addBrowser(data.br_a, it.key(), it.value());
    for (auto it = m_data.funStateStats.constBegin(); it != m_data.funStateStats.constEnd(); ++it)
        addKeyValue(data.ext_attr, it.key(), QString::number(it.value()));
    if (!m_data.customStats.isEmpty())
        addKeyValue(data.ext_attr, QStringLiteral("custom"), counterText(m_data.customStats));
    const QString proxyAddress = settings ? settings->values().network.VqproxyAddr : QString();
    for (auto it = m_data.loadingStats.constBegin(); it != m_data.loadingStats.constEnd(); ++it) {
        const QString& key = it.key();
        // A key such as "loadstats:1:host:wifi" splits into four parts: "1" goes to "co", "host"
        // becomes the entry's address and "wifi" goes to "ap". A key with fewer parts is left out
        // of the body.
        const QStringList parts = key.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (parts.size() < 4)
            continue;
        const auto counter = [&](const char* name) { return QString::number(m_data.loadingCounters.value(key + QLatin1String(name))); };
        QString text = QStringLiteral("co:") + parts[1] + QStringLiteral(";t0:") + counter("t0") + QStringLiteral(";t1:")
            + counter("t1") + QStringLiteral(";t2:") + counter("t2") + QStringLiteral(";t3:") + counter("t3")
            + QStringLiteral(";cl:") + (parts[1] == QLatin1String("0") ? QString() : proxyAddress) + QStringLiteral(";")
            + QStringLiteral("ap:") + parts[3] + QStringLiteral(";") + QStringLiteral("t1len:") + counter("t1datalen")
            + QStringLiteral(";") + QStringLiteral("t2len:") + counter("t2datalen") + QStringLiteral(";")
            + QStringLiteral("t3len:") + counter("t3datalen") + QStringLiteral(";");
        Browser* entry = data.br_f.add();
        entry->req_url.assign(parts[2].toUtf8());
        // Loading entries share the list with the visited hosts; this type tells them apart.
        entry->url_type.assign("loadstats");
        entry->req_num = m_data.loadingCounters.value(key + QLatin1String("Counter"));
        entry->url_ext.assign(text.toUtf8());
    }
    if (!m_data.proxyStats.isEmpty())
        addKeyValue(data.ext_attr, QStringLiteral("proxyreq"),
                    counterText(m_data.proxyStats) + QStringLiteral("cl:") + proxyAddress + QStringLiteral(";"));
    // Cleared before anything can fail, so a failed serialization leaves an empty body and no old
    // bytes.
    body.clear();
    QByteArray inner;
    if (!MessagePacker::serializePlain(data, inner))
        return false;
    SyncMsg message;
    message.sn.assign((settings ? settings->identity().sn : QString()).toUtf8());
    // Clock::now() is in seconds and Qt takes milliseconds: 1.5 becomes 1500.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(platform::Clock::now() * 1000)).toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    message.sync_no.assign(QString::asprintf("%d%d%d%d%d%d", date.year(), date.month(), date.day() + 1, time.hour() + 1,
                                             time.minute() + 1, time.second() + 1).toUtf8());
    message.zip_flag = 0;
    message.enc_flag = 0;
    // The message is nested: the serialized statistics become one field of the outer message,
    // which is then packed into the body.
    message.sync_data.assign(inner);
    return MessagePacker::packStatsUpload(message, body);
}
