/*
 * Queues user-data queries, sends them one at a time and applies the replies to the model and the
 * engine. Requests come from explicit queries, from the periodic check and from replies that name
 * further lists. A zero-delay timer runs sendNext, which hands one request to a ServerHandler; the
 * reply or error callback starts the timer again for the next. While a reply is applied, the url
 * in m_serverRequest tells which server entry its items belong to, so that request must stay in
 * place until the work is done.
 */
#include "services/usdata/UsDataService.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/VqFile.h"
#include "foundation/settings/CSettingManager.h"
#include "net/transaction/ResourceError.h"
#include "platform/core/Clock.h"
#include "services/envelope/MessagePacker.h"
#include "services/mobile/MobileInfo.h"
#include "services/proto/ResourceMessages.h"
#include "services/server/ServerHandler.h"
#include "services/server/ServerValueRules.h"
#include "services/usdata/DataFileIO.h"
#include "services/usdata/ServerDataCommand.h"
#include "services/usdata/UsDataModel.h"
#include <cmath>

namespace {

UsDataService* s_instance = nullptr;

constexpr double kFirstCheckSpacing = 30;
constexpr double kCheckSpacing = 600;

QString text(const PBBytes& bytes)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void addKeyValue(RepeatedPtrField<KeyValue>& field, const QString& key, const QString& value)
{
    KeyValue* pair = field.add();
    pair->key.assign(key.toUtf8());
    pair->value.assign(value.toUtf8());
}

// The cast is unchecked: T must be the class that createMessageForResourceType builds for typeId.
// A null message gives a null pointer, and ownership of the object passes to the caller.
template <class T>
std::unique_ptr<T> parse(int typeId, const QByteArray& bytes)
{
    std::unique_ptr<Message> message = MessagePacker::createMessageForResourceType(typeId, bytes.constData(), bytes.size());
    return std::unique_ptr<T>(static_cast<T*>(message.release()));
}

// The rest of the first line of the app-center file that begins with key "=".
QString appsListValue(const QString& key)
{
    UniformDataHandler file;
    if (!file.open(appCenterDirectory() + QStringLiteral("AppsList"), VqFile::Read))
        return QString();
    // With the equals sign in the prefix, key yz matches yz=12 and returns 12, but does not match
    // yza=12.
    const QString prefix = key + QLatin1Char('=');
    QByteArray line;
    while (file.readLine(line) >= 0) {
        QString decoded = QString::fromUtf8(line);
        if (decoded.endsWith(QLatin1Char('\r')))
            decoded.chop(1);
        if (decoded.startsWith(prefix))
            return decoded.mid(prefix.size());
    }
    return QString();
}

QString lastIconIdLine()
{
    UniformDataHandler file;
    if (!file.open(appCenterDirectory() + QStringLiteral("AppIconIds"), VqFile::Read))
        return QString();
    QString last;
    QByteArray line;
    while (file.readLine(line) >= 0) {
        last = QString::fromUtf8(line);
        if (last.endsWith(QLatin1Char('\r')))
            last.chop(1);
    }
    return last;
}

} // namespace

UsDataService* UsDataService::instance()
{
    if (!s_instance)
        s_instance = new UsDataService();
    return s_instance;
}

UsDataService* UsDataService::existingInstance()
{
    return s_instance;
}

void UsDataService::destroyInstance()
{
    delete s_instance;
    s_instance = nullptr;
}

UsDataService::UsDataService()
    : m_lastCheck(platform::Clock::now())
    , m_sendTimer(this, &UsDataService::sendNext)
{
    m_model = std::make_unique<UsDataModel>();
    // The local error pages live in the help folder.
    setErrorPageDirectoryProvider([] { return UsDataModel::helpDirectory(); });
}

UsDataService::~UsDataService()
{
    // The timer and the handler both hold this service. They are stopped and released first, while
    // the model and the queue still exist, so neither calls into a half-destroyed object.
    m_sendTimer.stop();
    m_handler.reset();
}

void UsDataService::addListener(UsDataListener* listener)
{
    if (listener)
        m_model->addListener(listener);
}

void UsDataService::removeListener(UsDataListener* listener)
{
    if (listener)
        m_model->removeListener(listener);
}

void UsDataService::addServerUrl(const QString& url)
{
    m_model->setMainUrl(url);
}

QString UsDataService::inFlightUrl() const
{
    // Empty when no request is held. applyReply and applyItem use this address to choose the model
    // entry, so m_serverRequest must not be replaced while they run.
    return m_serverRequest ? m_serverRequest->url : QString();
}

void UsDataService::startSending()
{
    // Sending runs from the timer and not inside the caller, because sendNext destroys the old
    // handler while a caller such as onResponse may still be running on its behalf.
    m_sendTimer.startOneShot(0);
}

// ---------------------------------------------------------------- queueing

void UsDataService::queryNow(bool recordTime)
{
    // One flag serves the whole service: onResponse reads the value set by the latest queryNow or
    // queueDueResources call, whichever request the reply answers.
    m_recordTime = recordTime;
    auto request = std::make_unique<UsQueryRequest>();
    const double now = platform::Clock::now();
    if (UsServerRes* entry = m_model->mainEntry()) {
        // The times are stamped when the query is queued, not when its reply arrives, so a check
        // that runs in between does not find resources within their cycle due and queue them
        // again.
        entry->lastUpdate = now;
        request->url = entry->url;
        for (const auto& item : entry->items) {
            request->addResource(item->name, item->info);
            item->lastUpdate = now;
        }
        if (!entry->items.empty() && recordTime)
            request->addResource(QStringLiteral("null"), QStringLiteral("null"));
    } else {
        request->url = UsDataModel::defaultQueryUrl();
    }
    m_queue.push_back(std::move(request));
    startSending();
}

// An early call leaves m_lastCheck alone, so the elapsed time keeps growing. With creation at
// 1000, a call at 1020 returns, one at 1030 queues what is due, and the next to do so comes at
// 1630 or later.
void UsDataService::checkResUpdate()
{
    const double now = platform::Clock::now();
    const double elapsed = now - m_lastCheck;
    // With the old reference time the difference would stay negative until the clock caught up,
    // and no check would run for that long.
    if (elapsed < 0) {
        m_lastCheck = now;
        return;
    }
    if (elapsed < (m_firstCheck ? kFirstCheckSpacing : kCheckSpacing))
        return;
    m_lastCheck = now;
    m_firstCheck = false;
    queueDueResources();
}

// An entry past its own cycle sends all its resources; otherwise just the resources past their own
// cycles go, in at most one request per entry. With an entry cycle of 3600 and an item cycle of
// 600, an entry updated 4000 s ago goes out whole, while one updated 1000 s ago sends that item if
// it is at least 600 s old.
void UsDataService::queueDueResources()
{
    m_recordTime = false;
    const double now = platform::Clock::now();
    for (const auto& entry : m_model->serverList()) {
        std::unique_ptr<UsQueryRequest> request;
        // The absolute difference makes a time far in the future count as due, so a clock set back
        // does not hold updates up.
        if (std::fabs(now - entry->lastUpdate) >= entry->cycle) {
            entry->lastUpdate = now;
            request = std::make_unique<UsQueryRequest>();
            request->url = entry->url;
            for (const auto& item : entry->items) {
                request->addResource(item->name, item->info);
                item->lastUpdate = now;
            }
            request->addResource(QStringLiteral("null"), QStringLiteral("null"));
        } else {
            for (const auto& item : entry->items) {
                if (std::fabs(now - item->lastUpdate) < item->cycle)
                    continue;
                if (!request) {
                    request = std::make_unique<UsQueryRequest>();
                    request->url = entry->url;
                }
                request->addResource(item->name, item->info);
                item->lastUpdate = now;
            }
        }
        if (!request)
            continue;
        if (!entry->uploadSpec.isEmpty())
            collectUploadPairs(entry->uploadSpec, *request);
        m_queue.push_back(std::move(request));
    }
    startSending();
}

// For the spec "XQ, yz" this adds req_xq1 with 0001 and yz with its value from AppsList. Unknown
// tokens are skipped, and a value missing from the file is sent empty.
void UsDataService::collectUploadPairs(const QString& spec, UsQueryRequest& request)
{
    for (const QString& raw : spec.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString token = raw.trimmed().toLower();
        if (token == QLatin1String("xq"))
            request.addPair(QStringLiteral("req_xq1"), QStringLiteral("0001"));
        else if (token == QLatin1String("as"))
            request.addPair(QStringLiteral("as"), QStringLiteral("0001"));
        else if (token == QLatin1String("yz") || token == QLatin1String("hz"))
            request.addPair(token, appsListValue(token));
        else if (token == QLatin1String("tp"))
            request.addPair(QStringLiteral("tp"), lastIconIdLine());
    }
}

// ---------------------------------------------------------------- sending

void UsDataService::sendNext(Timer<UsDataService>*)
{
    // One exchange at a time: a query or check that starts the timer while
    // one runs (a page finished loading) must not end it unheard; its
    // outcome starts the timer again.
    if (m_handler && m_handler->isBusy())
        return;
    // The last exchange's request is released here and not in the callbacks, because its url is
    // needed until the reply has been applied.
    m_handler.reset();
    m_serverRequest.reset();
    while (!m_queue.empty()) {
        std::unique_ptr<UsQueryRequest> request = std::move(m_queue.front());
        m_queue.pop_front();
        m_serverRequest = std::make_unique<ServerRequest>();
        m_serverRequest->url = request->url;
        if (buildQuery(*request, m_serverRequest->body)) {
            auto handler = std::make_unique<ServerHandler>(this);
            if (handler->sendRequest()) {
                m_handler = std::move(handler);
                return;
            }
        }
        // Dropped: say so and go on with the next one.
        m_serverRequest.reset();
        m_model->notifyFailed();
        if (m_handler || m_sendTimer.isActive())
            return; // a listener started an exchange or a send of its own
    }
}

bool UsDataService::buildQuery(const UsQueryRequest& request, QByteArray& body) const
{
    MarloParam query;
    PackIdentity identity;
    if (const CSettingManager* settings = CSettingManager::existingInstance()) {
        identity.sn = settings->identity().sn;
        identity.browserType = settings->identity().btype;
        identity.browserMode = settings->identity().bmode;
    }
    MessagePacker::fillPackInfo(query.pack_info, identity);
    if (const MobileInfo* mobile = MobileInfo::instance()) {
        MessagePacker::fillMobleInfo(*mobile, query.mobile_info);
        MessagePacker::fillLbsInfo(mobile->cell(), query.lbs_info);
        MessagePacker::fillGpsInfo(mobile->position(), query.gps_info);
    }
    query.ext_param.assign(m_model->baseInfo().extParam.toUtf8());
    for (int i = 0; i < request.names.size(); ++i)
        addKeyValue(query.res_state, request.names[i], request.infos.value(i));
    query.pop_flag = 1;
    int networkType = 0;
    if (const CSettingManager* settings = CSettingManager::existingInstance())
        networkType = settings->networkType();
    // Types 1 to 3 are sent as 0 to 2, so 3 becomes "2"; any other type, including the 0 used
    // without settings, is sent as an empty value.
    const QString net = networkType >= 1 && networkType <= 3 ? QString::number(networkType - 1) : QString();
    addKeyValue(query.key_value, QStringLiteral("net_type"), net);
    addKeyValue(query.key_value, QStringLiteral("fc"), QStringLiteral("0000"));
    for (int i = 0; i < request.extraKeys.size(); ++i)
        addKeyValue(query.key_value, request.extraKeys[i], request.extraValues.value(i));
    addKeyValue(query.key_value, QStringLiteral("sn2"), m_model->baseInfo().sn2);
    query.zip_capable = 1;
    query.cp_param.assign(m_model->baseInfo().cpParam.toUtf8());
    body.clear();
    return MessagePacker::packUsQuery(query, body);
}

// ---------------------------------------------------------------- replies

void UsDataService::onResponse(const QByteArray& body)
{
    // Items are applied and the model saved before the listeners hear of it, so they find the new
    // state in place. A reply that does not unpack is not applied. Both outcomes start the next
    // send, or waiting requests would stay in the queue.
    auto reply = std::make_unique<UsData>();
    const bool ok = MessagePacker::unpackUsQueryReply(body, *reply);
    if (ok) {
        applyReply(*reply, true);
        m_model->save();
        if (m_recordTime)
            m_model->writeUpdateTime(platform::Clock::now());
    }
    reply.reset();
    if (ok) {
        m_model->notifySucceeded();
        if (m_recordTime)
            m_model->removeResInitFlag();
    } else {
        m_model->notifyFailed();
    }
    startSending();
}

void UsDataService::onError(const ResourceError&)
{
    // The request is already off the queue and is not repeated. Its resources were stamped when
    // queued, so the periodic check picks them up again once their cycle has passed.
    m_model->notifyFailed();
    startSending();
}

// The shipped reply of loadDefaultHome is applied under the main address with live false. fromMain
// therefore holds for it too, and the live test keeps it from replacing sn, dn and the url command
// values.
void UsDataService::applyReply(const UsData& reply, bool live)
{
    const QString next = text(reply.us_url_next);
    if (!next.isEmpty() && UsDataModel::isListAddress(next)) {
        auto request = std::make_unique<UsQueryRequest>();
        request->url = next;
        m_queue.push_back(std::move(request));
    }
    const QString queryUrl = m_model->queryUrl();
    const bool fromMain = inFlightUrl() == queryUrl;
    if (live && fromMain) {
        m_model->setSn(text(reply.sn));
        m_model->setDn(text(reply.dn));
        m_model->setCpParam(text(reply.cp_param));
        m_model->setStFlag(reply.st_flag);
        m_model->setUrlCmdMethod(text(reply.url_cmd.method));
        m_model->setUrlCmdParam1(text(reply.url_cmd.para1));
        m_model->setUrlCmdUploadUrl(text(reply.url_cmd.upload_url));
    }
    m_model->setExtParam(text(reply.ext_param));
    for (int i = 0; i < reply.items.size(); ++i)
        applyItem(reply.items.get(i));
    for (int i = 0; i < reply.key_value.size(); ++i) {
        const QString key = text(reply.key_value.get(i).key);
        const QString value = text(reply.key_value.get(i).value);
        if (value.isEmpty())
            continue;
        bool number = false;
        // Text that is no number sets fl_internal to 0 and turns the two switches off. They turn
        // on for 1 alone, so 2 also means off.
        const int n = value.toInt(&number);
        if (key == QLatin1String("fl_internal"))
            m_model->setFlInternal(number ? n : 0);
        else if (key == QLatin1String("fl_close_flag"))
            m_model->setFlCloseFlag(number && n == 1);
        else if (key == QLatin1String("sn2")) {
            if (fromMain)
                m_model->setSn2(value);
        } else if (key == QLatin1String("statistic_switch"))
            m_model->setStatsSwitch(number && n == 1);
    }
}

// Files an item under the entry of the in-flight address and passes its data on. Data that cannot
// be decoded or saved leaves the old info listed, so later queries keep reporting that one.
void UsDataService::applyItem(const UsItem& item)
{
    const QString name = text(item.res_code);
    // The name becomes a file name and a line of the list file.
    if (name.isEmpty() || !serverValue::isPlainFileName(name) || !UsDataModel::isListText(name))
        return;
    QString info = text(item.sum_info);
    if (!UsDataModel::isListText(info))
        info.clear();
    const QString address = inFlightUrl();
    if (info == QLatin1String("00000000")) {
        m_model->removeItem(address, name);
        return;
    }
    const double now = platform::Clock::now();
    const int32_t cycle = item.recycle > 0 ? item.recycle : UsResItem::defaultCycle;
    // init is listed without its data being decoded. It is recorded during a new-install load of
    // the shipped reply, when m_initItems is set, and dropped otherwise.
    if (name == QLatin1String("init")) {
        if (m_initItems)
            m_model->putItem(address, std::make_unique<UsResItem>(name, info, cycle, now));
        return;
    }
    QByteArray bytes;
    if (!MessagePacker::decodeUsItemData(item, bytes))
        return;
    // The file is written before the list entry, so the list does not claim a resource whose file
    // could not be saved. With save_flag 0 the data is still listed and dispatched.
    if (item.save_flag != 0 && !m_model->saveResource(name, bytes))
        return;
    m_model->putItem(address, std::make_unique<UsResItem>(name, info, cycle, now));
    dispatchResource(name, bytes);
}

// Picks the action by resource name. The type number and the class in each parse call form a pair.
// Objects for the engine are moved to it, whereas those handed to the model stay owned here and
// are freed after the call.
void UsDataService::dispatchResource(const QString& name, const QByteArray& bytes)
{
    if (name == QLatin1String("lp_dialog")) {
        parse<Xhtml2>(0, bytes);
    } else if (name == QLatin1String("lp_navi")) {
        // The local-page store belongs to the engine thread.
        if (std::unique_ptr<Xhtml2> page = parse<Xhtml2>(0, bytes))
            postLocalPageToEngine(QStringLiteral("ext:lp:lp_navi"), std::move(page));
    } else if (name == QLatin1String("sl_sidebar_custom")) {
        parse<SideBar>(1, bytes);
    } else if (name == QLatin1String("sl_start_search")) {
        if (std::unique_ptr<SearchSite> site = parse<SearchSite>(2, bytes))
            m_model->notifySearchSite(site.get());
    } else if (name == QLatin1String("sl_download_ad")) {
        // nothing
    } else if (name == QLatin1String("umsl_download_ad")) {
        if (std::unique_ptr<NewDownloadAd> ads = parse<NewDownloadAd>(4, bytes))
            m_model->applyDownloadAds(*ads);
    } else if (name == QLatin1String("sl_vq_param")) {
        if (parse<VqParam>(5, bytes))
            m_model->applyStoredParams();
    } else if (name == QLatin1String("reslist")) {
        if (std::unique_ptr<ResList> list = parse<ResList>(6, bytes))
            applyResList(*list);
    } else if (name == QLatin1String("sl_command")) {
        if (std::unique_ptr<CmdDef> commands = parse<CmdDef>(7, bytes))
            m_model->applyCommands(*commands);
    } else if (name == QLatin1String("app_store")) {
        m_model->saveResource(name, bytes);
        auto store = std::make_unique<ResAppStore>();
        if (MessagePacker::unpackAppStoreReply(bytes, *store))
            postServerDataToEngine(1, QString(), std::move(store));
    } else if (name == QLatin1String("un_as_msgs") || name == QLatin1String("un_apps")) {
        m_model->saveResource(name, bytes);
        if (std::unique_ptr<UnMessages> messages = parse<UnMessages>(9, bytes))
            postServerDataToEngine(2, QString(), std::move(messages));
    } else if (name.startsWith(QLatin1String("sl_ad_"), Qt::CaseInsensitive)) {
        if (std::unique_ptr<sl> ads = parse<sl>(12, bytes))
            postServerDataToEngine(3, name, std::move(ads));
    } else if (name == QLatin1String("cp_set_param")) {
        if (std::unique_ptr<PubParamData> params = parse<PubParamData>(13, bytes))
            postServerDataToEngine(7, name, std::move(params));
    }
}

void UsDataService::applyResList(const ResList& list)
{
    // Lists the model does not know yet are queued first and the model is updated last; the other
    // way round, findEntryByUrl could already find the new urls and they would not be queried.
    for (int i = 0; i < list.items.size(); ++i) {
        const UsDef& def = list.items.get(i);
        const QString url = text(def.us_url);
        if (url.isEmpty() || !UsDataModel::isListAddress(url) || m_model->findEntryByUrl(url) >= 0)
            continue;
        auto request = std::make_unique<UsQueryRequest>();
        request->url = url;
        request->addResource(QStringLiteral("null"), QStringLiteral("null"));
        const QString spec = text(def.req_list);
        if (!spec.isEmpty())
            collectUploadPairs(spec, *request);
        m_queue.push_back(std::move(request));
    }
    m_model->updateFromResList(list);
}

// ---------------------------------------------------------------- shipped reply

bool UsDataService::loadDefaultHome(bool newInstall)
{
    QByteArray bytes;
    if (!readDataFile(UsDataModel::usdataDirectory() + QStringLiteral("vqm_def_home.dat"), bytes, 64 * 1024 * 1024))
        return false;
    // A temporary request with the main address takes the place of the current one, so that the
    // file's items land in the main entry. The held one is put back at the end, on failure too.
    std::unique_ptr<ServerRequest> held = std::move(m_serverRequest);
    m_serverRequest = std::make_unique<ServerRequest>();
    m_serverRequest->url = m_model->queryUrl();
    auto reply = std::make_unique<UsData>();
    const bool ok = MessagePacker::unpackUsQueryReply(bytes, *reply);
    if (ok) {
        m_initItems = newInstall;
        applyReply(*reply, false);
        m_model->save();
        if (newInstall)
            m_model->createResInitFlag();
        // Back-dated by 85800 s, which is 23 h 50 min: a file applied at 12:00 is recorded as
        // 12:10 of the day before, so the shipped data does not pass for fresh.
        m_model->writeUpdateTime(platform::Clock::now() - 85800);
        m_initItems = false;
    }
    m_serverRequest = std::move(held);
    return ok;
}
