/*
 * Turns what the servers sent into stored files and live state, and reads it back at start. The
 * constructor's load() fills the identity block and the server list through the store, then
 * decodes the stored commands and download ads; applyStoredParams is not part of it and has to be
 * called separately. A resource is kept in two places by separate calls: saveResource writes its
 * scrambled file, putItem records it under a server entry. Applied contents leave through the
 * settings manager, the engine command queue or the listeners.
 */
#include "services/usdata/UsDataModel.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/files/WholeFileWriter.h"
#include "foundation/resources/ResourceConfig.h"
#include "foundation/settings/CSettingManager.h"
#include "net/codec/M9Codec.h"
#include "net/codec/XorScrambler.h"
#include "platform/core/Clock.h"
#include "services/envelope/MessagePacker.h"
#include "services/proto/DownloadAdSet.h"
#include "services/proto/ResourceMessages.h"
#include "services/server/ServerValueRules.h"
#include "services/usdata/DataFileIO.h"
#include "services/usdata/NaviIconAddress.h"
#include "services/usdata/ServerDataCommand.h"
#include "services/usdata/UsDataListener.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

const char* const kBuiltInQueryUrl = "http://us.brisenda.net/usquery.php";

QString text(const PBBytes& bytes)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Text that is not a whole int, such as "12x", a number out of range or a missing value, counts as
// 0.
int intValue(const QString& value)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    return ok ? n : 0;
}

// The setters' edits capture their argument by reference, so an edit must have run by the time
// updateIdentity returns. Without a settings manager only the model holds the value.
void mirrorIdentity(const std::function<void(ClientIdentity&)>& edit)
{
    if (CSettingManager* settings = CSettingManager::existingInstance())
        settings->updateIdentity(edit);
}

// Loads a resource and parses it into a message. The cast is unchecked, so typeId must be the one
// whose message class is T, as 2 is used with SearchSite and 7 with CmdDef. An unreadable resource
// gives null, and a null from the packer passes through the cast.
template <class T>
std::unique_ptr<T> storedMessage(const UsDataModel& model, const QString& name, int typeId)
{
    QByteArray bytes;
    if (!model.loadResource(name, bytes))
        return nullptr;
    std::unique_ptr<Message> message = MessagePacker::createMessageForResourceType(typeId, bytes.constData(), bytes.size());
    return std::unique_ptr<T>(static_cast<T*>(message.release()));
}

const char* const kInitialResources[] = {
    "sl_sidebar_android", "sl_side_bar", "lp_navi", "nlp_attr_life", "nlp_attr_shopping", "nlp_attr_soft",
    "nlp_navi_ahlwkz", "nlp_navi_asjkz", "nlp_navi_ayyszq", "sl_start_search", "mirova_online", "mirova_offline",
};

} // namespace

UsDataModel::UsDataModel()
    : m_store(std::make_unique<UsDataStore>(*this))
{
    // The store received a reference to this object while it was still being built; loading waits
    // until here, when all members exist.
    load();
}

UsDataModel::~UsDataModel() = default;

void UsDataModel::load()
{
    QHash<QString, QString> values;
    if (m_store->loadUsBaseInfo(values))
        applyBaseInfo(values);
    else
        m_info.stFlag = 0;
    // A list that cannot be read is replaced by a single main entry, so there is still a server to
    // query.
    if (!m_store->loadUsResList())
        resetServerList();
    // A null result skips the step, so a missing or undecodable resource leaves what was applied
    // before.
    if (std::unique_ptr<CmdDef> commands = loadStoredCommands(QStringLiteral("sl_command")))
        applyCommands(*commands);
    if (std::unique_ptr<NewDownloadAd> ads = loadStoredDownloadAd(QStringLiteral("umsl_download_ad")))
        applyDownloadAds(*ads);
}

// The text setters skip empty values, so a missing key leaves the earlier text in place, while a
// missing number or flag becomes 0 or false.
void UsDataModel::applyBaseInfo(const QHash<QString, QString>& values)
{
    setSn(values.value(QStringLiteral("sn")));
    setSn2(values.value(QStringLiteral("sn2")));
    setDn(values.value(QStringLiteral("dn")));
    setExtParam(values.value(QStringLiteral("extParam")));
    setCpParam(values.value(QStringLiteral("cpParam")));
    setUrlCmdMethod(values.value(QStringLiteral("urlCmdMethod")));
    setUrlCmdParam1(values.value(QStringLiteral("urlCmdParam1")));
    setUrlCmdUploadUrl(values.value(QStringLiteral("urlCmdUploadUrl")));
    m_info.stFlag = intValue(values.value(QStringLiteral("stFlag")));
    m_info.flInternal = intValue(values.value(QStringLiteral("flInternal")));
    m_info.flCloseFlag = intValue(values.value(QStringLiteral("flCloseFlag"))) != 0;
    // A block without the line turns statistics off.
    m_info.statsSwitch = intValue(values.value(QStringLiteral("statsSwitch"))) != 0;
}

void UsDataModel::save()
{
    // The folder has to exist before the block can be written into it.
    const QString folder = usBaseInfoPath().left(usBaseInfoPath().lastIndexOf(QLatin1Char('/')));
    createDirectory(folder);
    m_store->saveUsBaseInfo();
    m_store->saveUsResList();
}

// ---------------------------------------------------------------- identity

namespace {
bool acceptable(const QString& value)
{
    return !value.isEmpty() && !hasLineBreak(value);
}
} // namespace

void UsDataModel::setSn(const QString& value)
{
    // A refused value leaves both the model and the mirrored identity as they were.
    if (!acceptable(value))
        return;
    m_info.sn = value;
    mirrorIdentity([&](ClientIdentity& id) { id.sn = value; });
}

void UsDataModel::setSn2(const QString& value)
{
    if (!acceptable(value))
        return;
    m_info.sn2 = value;
    mirrorIdentity([&](ClientIdentity& id) { id.sn2 = value; });
}

void UsDataModel::setDn(const QString& value)
{
    if (!acceptable(value))
        return;
    m_info.dn = value;
    mirrorIdentity([&](ClientIdentity& id) { id.dn = value; });
}

void UsDataModel::setExtParam(const QString& value)
{
    if (acceptable(value))
        m_info.extParam = value;
}

void UsDataModel::setCpParam(const QString& value)
{
    if (!acceptable(value))
        return;
    m_info.cpParam = value;
    mirrorIdentity([&](ClientIdentity& id) { id.cpParam = value; });
}

void UsDataModel::setUrlCmdMethod(const QString& value)
{
    if (acceptable(value))
        m_info.urlCmdMethod = value;
}

void UsDataModel::setUrlCmdParam1(const QString& value)
{
    if (acceptable(value))
        m_info.urlCmdParam1 = value;
}

void UsDataModel::setUrlCmdUploadUrl(const QString& value)
{
    if (acceptable(value))
        m_info.urlCmdUploadUrl = value;
}

// ---------------------------------------------------------------- servers

bool UsDataModel::isListText(const QString& text)
{
    return !hasLineBreak(text) && !text.contains(QLatin1Char(';'));
}

bool UsDataModel::isListAddress(const QString& address)
{
    return serverValue::isWebAddress(address) && isListText(address);
}

// The main entry is known by its type 0 and not by its place, since setMainUrl appends it behind
// whatever is there. The list keeps ownership, so the pointer ends with the entry; it is null when
// there is no main entry.
UsServerRes* UsDataModel::mainEntry() const
{
    for (const auto& entry : m_servers) {
        if (entry->type == 0)
            return entry.get();
    }
    return nullptr;
}

QString UsDataModel::defaultQueryUrl()
{
    if (const CSettingManager* settings = CSettingManager::existingInstance()) {
        const QString configured = settings->bundleValue(QStringLiteral("ServerDefaults"), QStringLiteral("UsQueryAddr"));
        if (serverValue::isWebAddress(configured))
            return configured;
    }
    return QString::fromLatin1(kBuiltInQueryUrl);
}

QString UsDataModel::queryUrl() const
{
    if (const UsServerRes* entry = mainEntry())
        return entry->url;
    return defaultQueryUrl();
}

void UsDataModel::setMainUrl(const QString& url)
{
    if (url.isEmpty())
        return;
    // An existing main entry keeps its items; only the address changes.
    if (UsServerRes* entry = mainEntry())
        entry->url = url;
    else
        m_servers.push_back(std::make_unique<UsServerRes>(0, url, platform::Clock::now()));
}

// Drops the entries with their items but does not go through notifyResourceRemoved, so the engine
// is not told and the stored files stay.
void UsDataModel::resetServerList()
{
    m_servers.clear();
    m_servers.push_back(std::make_unique<UsServerRes>(0, defaultQueryUrl(), platform::Clock::now()));
}

void UsDataModel::appendEntry(std::unique_ptr<UsServerRes> entry)
{
    if (entry)
        m_servers.push_back(std::move(entry));
}

// Compares the exact text and returns the first match. The index holds only until the list
// changes.
int UsDataModel::findEntryByUrl(const QString& url) const
{
    for (size_t i = 0; i < m_servers.size(); ++i) {
        if (m_servers[i]->url == url)
            return int(i);
    }
    return -1;
}

namespace {

// The UsDef of the list with that address, among those the model keeps.
const UsDef* listedDef(const ResList& list, const QString& url)
{
    for (int i = 0; i < list.items.size(); ++i) {
        const UsDef& def = list.items.get(i);
        const QString address = text(def.us_url);
        // An address the model would refuse counts as not listed, so updateFromResList drops a
        // server held under it.
        if (address == url && UsDataModel::isListAddress(address))
            return &def;
    }
    return nullptr;
}

// Only a positive cycle and a non-empty, storable spec replace the old ones. With recycle 0 and an
// empty req_list just the update time changes.
void takeDef(UsServerRes& entry, const UsDef& def, double now)
{
    if (def.recycle > 0)
        entry.cycle = def.recycle;
    entry.lastUpdate = now;
    const QString spec = text(def.req_list);
    if (!spec.isEmpty() && UsDataModel::isListText(spec))
        entry.uploadSpec = spec;
}

} // namespace

// Brings the type 1 entries in line with the list in two passes: the first refreshes or drops
// those held, the second adds the new ones. With A and B held and B and C listed, A goes, B is
// refreshed and keeps its items, and C is appended.
void UsDataModel::updateFromResList(const ResList& list)
{
    const double now = platform::Clock::now();
    // Runs backwards, so that erasing an entry shifts only those already visited.
    for (int i = int(m_servers.size()) - 1; i >= 0; --i) {
        UsServerRes& entry = *m_servers[size_t(i)];
        if (entry.type != 1)
            continue;
        if (const UsDef* def = listedDef(list, entry.url)) {
            takeDef(entry, *def, now);
            continue;
        }
        // Moved out before the erase, because the names of its items are still needed for the
        // notices below.
        std::unique_ptr<UsServerRes> gone = std::move(m_servers[size_t(i)]);
        m_servers.erase(m_servers.begin() + i);
        for (const auto& item : gone->items)
            notifyResourceRemoved(item->name);
    }
    for (int i = 0; i < list.items.size(); ++i) {
        const UsDef& def = list.items.get(i);
        const QString address = text(def.us_url);
        if (!isListAddress(address))
            continue;
        // This lookup covers entries of every type: a listed main address refreshes the main entry
        // instead of adding a second one, and an address listed twice still gets one entry.
        const int index = findEntryByUrl(address);
        if (index >= 0) {
            takeDef(*m_servers[size_t(index)], def, now);
            continue;
        }
        auto entry = std::make_unique<UsServerRes>(1, address, now);
        const QString spec = text(def.req_list);
        if (isListText(spec))
            entry->uploadSpec = spec;
        // A new entry has no earlier cycle to keep, so 0 or less falls back to the default.
        entry->cycle = def.recycle > 0 ? def.recycle : UsServerRes::defaultCycle;
        m_servers.push_back(std::move(entry));
    }
}

// Adds or replaces by name: the old item of that name is dropped and the new one goes to the end.
// An unknown address gets a type 1 entry of its own, which the next updateFromResList drops again
// unless the list names it. A null item is ignored.
void UsDataModel::putItem(const QString& address, std::unique_ptr<UsResItem> item)
{
    if (!item)
        return;
    const int index = findEntryByUrl(address);
    if (index >= 0) {
        UsServerRes& entry = *m_servers[size_t(index)];
        entry.removeItem(item->name);
        entry.items.push_back(std::move(item));
        return;
    }
    auto entry = std::make_unique<UsServerRes>(1, address, platform::Clock::now());
    entry->items.push_back(std::move(item));
    m_servers.push_back(std::move(entry));
}

void UsDataModel::removeItem(const QString& address, const QString& name)
{
    const int index = findEntryByUrl(address);
    if (index < 0)
        return;
    // The item "init" leaves the entry without a notice to the engine and without a file removal.
    if (name != QLatin1String("init"))
        notifyResourceRemoved(name);
    m_servers[size_t(index)]->removeItem(name);
}

void UsDataModel::notifyResourceRemoved(const QString& name)
{
    postServerDataToEngine(4, name, nullptr);
    // The engine hears of every name, but only one that passes the file-name rule reaches the
    // deletion, since servers choose these names.
    if (serverValue::isPlainFileName(name))
        m_store->removeResource(name);
}

// ---------------------------------------------------------------- resources

bool UsDataModel::saveResource(const QString& name, const QByteArray& bytes)
{
    // Empty contents are refused before anything is written, so a file stored earlier under the
    // name stays.
    if (bytes.isEmpty() || !serverValue::isPlainFileName(name))
        return false;
    QByteArray scrambled;
    if (!XorScrambler::encode(bytes.constData(), bytes.size(), scrambled))
        return false;
    return m_store->writeResource(name, scrambled);
}

bool UsDataModel::loadResource(const QString& name, QByteArray& out) const
{
    QByteArray stored;
    if (!serverValue::isPlainFileName(name) || !m_store->readResource(name, stored))
        return false;
    M9Codec codec;
    if (codec.decode(stored.constData(), stored.size()) != VqCodec::kM9Ok)
        return false;
    // The codec is local, so its bytes are copied out. This is the only write to the caller's
    // array, which therefore keeps its contents whenever the result is false.
    out = QByteArray(reinterpret_cast<const char*>(codec.data()), codec.length());
    return true;
}

std::unique_ptr<SearchSite> UsDataModel::loadStoredSearchSite(const QString& name)
{
    return storedMessage<SearchSite>(*this, name, 2);
}

std::unique_ptr<NewDownloadAd> UsDataModel::loadStoredDownloadAd(const QString& name) const
{
    return storedMessage<NewDownloadAd>(*this, name, 4);
}

std::unique_ptr<CmdDef> UsDataModel::loadStoredCommands(const QString& name) const
{
    return storedMessage<CmdDef>(*this, name, 7);
}

// ---------------------------------------------------------------- appliers

void UsDataModel::applyStoredParams()
{
    const std::unique_ptr<VqParam> params = storedMessage<VqParam>(*this, QStringLiteral("sl_vq_param"), 5);
    if (!params)
        return;
    for (int i = 0; i < params->items.size(); ++i) {
        const ParamItem& item = params->items.get(i);
        const QString name = text(item.pname);
        const QString value = text(item.pvalue);
        if (name == QLatin1String("navi_icon_addr")) {
            // An empty value passes too, here and in the next two cases, so a server can clear an
            // address it set before.
            if (serverValue::isEmptyOrWebAddress(value))
                setNaviIconServerAddress(value);
        } else if (name == QLatin1String("add_appstore")) {
            if (serverValue::isEmptyOrWebAddress(value))
                postServerDataToEngine(0, value, nullptr);
        } else if (name == QLatin1String("csi_prefix")) {
            if (serverValue::isEmptyOrWebAddress(value))
                postServerDataToEngine(5, value, nullptr);
        } else if (name == QLatin1String("csi_maxad")) {
            postServerDataToEngine(6, value, nullptr);
        } else if (name == QLatin1String("passport")) {
            m_passport = value;
        } else if (name == QLatin1String("upload_order")) {
            // "11" becomes 3 and "10" becomes 1; everything else, an empty value included, becomes
            // 2.
            const int order = value == QLatin1String("11") ? 3 : value == QLatin1String("10") ? 1 : 2;
            if (CSettingManager* settings = CSettingManager::existingInstance())
                settings->updateNetwork([order](NetworkSettings& n) { n.statisticsUploadOrder = order; });
        } else if (name == QLatin1String("vq_accept_mark")) {
            // It goes into a header of every page load.
            if (serverValue::hasControlCharacter(value))
                continue;
            if (CSettingManager* settings = CSettingManager::existingInstance())
                settings->updateNetwork([&value](NetworkSettings& n) { n.acceptMark = value; });
        }
    }
}

void UsDataModel::applyCommands(const CmdDef& commands)
{
    // Commands are held by the settings manager alone, so without one there is nowhere to put
    // them.
    CSettingManager* settings = CSettingManager::existingInstance();
    if (!settings)
        return;
    for (int i = 0; i < commands.items.size(); ++i) {
        const CmdDefItem& item = commands.items.get(i);
        const QString url = text(item.cmd_url);
        // Command links load these addresses: web addresses only.
        if (!serverValue::isWebAddress(url))
            continue;
        settings->addCommandUrl(text(item.cmd_name), url, text(item.http_method), text(item.http_param));
    }
}

void UsDataModel::applyDownloadAds(const NewDownloadAd& ads)
{
    // The set is made once and refilled later, so the pointer from downloadAdSet() stays the same
    // from one update to the next while its contents change.
    if (!m_adSet)
        m_adSet = std::make_unique<DownloadAdSet>();
    m_adSet->reset();
    for (int i = 0; i < ads.ad_attrs.size(); ++i)
        m_adSet->setAttribute(text(ads.ad_attrs.get(i).key), text(ads.ad_attrs.get(i).value));
    for (int i = 0; i < ads.items.size(); ++i) {
        const NewAdItem& item = ads.items.get(i);
        auto entry = std::make_unique<DownloadAdEntry>();
        for (int a = 0; a < item.ad_attrs.size(); ++a)
            entry->attributes.insert(text(item.ad_attrs.get(a).key), text(item.ad_attrs.get(a).value));
        entry->pageText = text(item.page.ptext);
        for (int m = 0; m < item.page.pimgs.size(); ++m)
            entry->images.insert(text(item.page.pimgs.get(m).iname), item.page.pimgs.get(m).idata.toByteArray());
        m_adSet->addEntry(std::move(entry));
    }
    // Sent only once the set is complete. During the constructor's load() no listener can be
    // registered yet, so that first set has to be fetched with downloadAdSet().
    notifyAdList();
}

// ---------------------------------------------------------------- update time

bool UsDataModel::isUpdateDue() const
{
    int interval = 86400;
    if (const CSettingManager* settings = CSettingManager::existingInstance()) {
        // A held interval counts only from 3600 to 604800, both included; with 60 the default of
        // 86400 stays.
        const int held = settings->values().network.CD_Recycle;
        if (held >= 3600 && held <= 604800)
            interval = held;
    }
    // The absolute distance also makes an update due when the stored time lies a full interval
    // ahead, as after the clock was set back. With an interval of 7200, a distance of 7199 is not
    // due and 7200 is. A missing or unreadable time enters as 0.
    return std::fabs(platform::Clock::now() - readUpdateTime()) >= interval;
}

double UsDataModel::readUpdateTime() const
{
    QByteArray bytes;
    if (!readDataFile(updateTimePath(), bytes, 4096))
        return 0;
    // The leading number of the text.
    double value = 0;
    if (std::sscanf(bytes.constData(), "%lf", &value) != 1)
        return 0;
    return value;
}

bool UsDataModel::writeUpdateTime(double time) const
{
    char textBuffer[64];
    // The format prints six decimals before its own ".0", so 1000 becomes "1000.000000.0";
    // readUpdateTime takes the number up to the second dot and gets 1000 back.
    std::snprintf(textBuffer, sizeof textBuffer, "%f.0", time);
    createDirectory(dataRootPath());
    return writeWholeFile(updateTimePath(), QByteArray(textBuffer));
}

bool UsDataModel::createResInitFlag() const
{
    // The marker is an empty file that counts by its presence, so one already there is a success.
    return fileExists(resInitFlagPath()) || writeWholeFile(resInitFlagPath(), QByteArray());
}

bool UsDataModel::resInitFlagExists() const
{
    return fileExists(resInitFlagPath());
}

bool UsDataModel::removeResInitFlag() const
{
    return removeFile(resInitFlagPath());
}

// ---------------------------------------------------------------- initial data

bool UsDataModel::needsInitialData(bool restore)
{
    bool needed = true;
    const UsServerRes* entry = mainEntry();
    // Initial data is unneeded only when an sn is known, the main entry holds items and the
    // lp_navi file exists. Without the first two the file is not even looked for, and no item is
    // removed.
    if (!m_info.sn.isEmpty() && entry && !entry->items.empty()) {
        if (fileExists(UsDataStore::resourcePath(QStringLiteral("lp_navi")))) {
            needed = false;
        } else {
            // Asked for again by the next query.
            removeItem(queryUrl(), QStringLiteral("lp_navi"));
        }
    }
    // Restoring does not change the answer: the caller still learns that data is needed.
    if (needed && restore)
        restoreInitialResources();
    return needed;
}

// Copies, for example, init_lp_navi to lp_navi. A target already there is kept, so initial data
// does not overwrite delivered data, and a name without an initial file is passed over.
void UsDataModel::restoreInitialResources() const
{
    for (const char* name : kInitialResources) {
        const QString target = UsDataStore::resourcePath(QLatin1String(name));
        const QString initial = UsDataStore::resourcePath(QStringLiteral("init_") + QLatin1String(name));
        if (!fileExists(target) && fileExists(initial))
            copyFile(initial, target);
    }
}

// ---------------------------------------------------------------- listeners

void UsDataModel::addListener(UsDataListener* listener)
{
    // Plain pointers are kept and nothing is owned, so a listener has to be removed before it is
    // destroyed.
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void UsDataModel::removeListener(UsDataListener* listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

template <class Notify>
void UsDataModel::notifyEach(Notify notify)
{
    // A copy: a listener may add or remove listeners; one removed meanwhile is skipped.
    const std::vector<UsDataListener*> listeners = m_listeners;
    // A listener added during the round is not in the copy and is first called in the next one.
    for (UsDataListener* listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
            notify(listener);
    }
}

// Lends the model's own set, which is null as long as no ads have been applied.
void UsDataModel::notifyAdList()
{
    notifyEach([this](UsDataListener* l) { l->onUsDataAdList(m_adSet.get()); });
}

void UsDataModel::notifySucceeded()
{
    notifyEach([](UsDataListener* l) { l->onUsDataSucceeded(); });
}

void UsDataModel::notifyFailed()
{
    notifyEach([](UsDataListener* l) { l->onUsDataFailed(); });
}

void UsDataModel::notifySearchSite(SearchSite* site)
{
    notifyEach([site](UsDataListener* l) { l->onUsDataSearchSite(site); });
}

// ---------------------------------------------------------------- paths

QString UsDataModel::usdataDirectory()
{
    return ResourceConfig::instance().directory(QStringLiteral("usdata"));
}

QString UsDataModel::helpDirectory()
{
    return ResourceConfig::instance().directory(QStringLiteral("help"));
}

QString UsDataModel::usBaseInfoPath()
{
    const QString path = ResourceConfig::instance().filePath(QStringLiteral("usdata"), QStringLiteral("usbaseinfo"));
    // Without a configured file the path falls back to a fixed place under the data root, so the
    // result is not empty; usResListPath works the same way.
    return path.isEmpty() ? dataRootPath() + QStringLiteral("Brisenda/usdata3/usbaseinfo.ini") : path;
}

QString UsDataModel::usResListPath()
{
    const QString path = ResourceConfig::instance().filePath(QStringLiteral("usdata"), QStringLiteral("usreslist"));
    return path.isEmpty() ? dataRootPath() + QStringLiteral("Brisenda/usdata3/usreslist.ini") : path;
}

// This file lies directly in the data root, apart from the configurable paths, which is why
// writeUpdateTime creates that folder itself.
QString UsDataModel::updateTimePath()
{
    return dataRootPath() + QStringLiteral("usdataupdatetime.dat");
}

QString UsDataModel::resInitFlagPath()
{
    return dataRootPath() + QStringLiteral("res_init_flag");
}
