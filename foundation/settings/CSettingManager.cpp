/*
 * Holds the live settings and passes them to readers as immutable snapshots. Setters edit the
 * working copies, publish() copies these into a new snapshot, markDirty() records the affected
 * groups, and a one-shot timer later leads to save(). Start-up reads the bundle's configuration,
 * then the user's files, and falls back to the defaults when the settings file does not load. The
 * working copies have no lock of their own, so calls that change them must not overlap; snapshots,
 * zoom rates and saving each have a mutex. A change to a working copy stays invisible to snapshot
 * readers until publish() runs.
 */
#include "foundation/settings/CSettingManager.h"

#include "foundation/config/IniFile.h"
#include "foundation/device/MemoryPressure.h"
#include "foundation/device/SystemDevice.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/resources/ValueConversions.h"
#include "foundation/settings/RunLoopSaveTimer.h"
#include "foundation/settings/SettingFields.h"
#include "foundation/settings/SettingsFile.h"
#include "foundation/settings/UserAgent.h"

#include <QUrl>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kFirstId = 1;
constexpr int kLastId = 85;
constexpr int kLandscapeId = 24;
constexpr int kFullScreenId = 25;
constexpr int kPageValueId = 82;
constexpr int kDownloadValueId = 83;
constexpr int kNoFootmarkId = 85;
constexpr int kProxyModeId = 44;
constexpr uint32_t kAllGroups = (1u << GroupCount) - 1;
// Covers the groups numbered below kListenerGroupCount, the ones that can have listeners.
// isDirty() tests these bits alone, so a bit of a higher group does not make the timer save.
constexpr uint32_t kTimerGroups = (1u << kListenerGroupCount) - 1;

const QString kSettingFile = QStringLiteral("setting.ini");
const QString kDefaultsFile = QStringLiteral("defsetting.ini");
const QString kZoomFile = QStringLiteral("zoomrate.ini");
const QString kNewInstallFlag = QStringLiteral("NewInstallFlagFile");
const QString kStartedFlag = QStringLiteral("StartedFlagFile");

std::atomic<CSettingManager*> s_instance {nullptr};
std::mutex s_instanceMutex;

uint32_t bit(int group)
{
    return 1u << group;
}

// Sorting the sides first makes the answer independent of rotation. 320 x 568 is small in either
// position; 480 x 800 is not, as both comparisons are strict.
bool smallScreen()
{
    const QSizeF size = SystemDevice::instance().screenSize();
    const double shorter = std::min(size.width(), size.height());
    const double longer = std::max(size.width(), size.height());
    return shorter < 480 && longer < 800;
}

bool createEmptyFile(const QString& path)
{
    UniformDataHandler file;
    const bool ok = file.open(path, IFile::Create, UniformDataHandler::OpenRule::CreateIfMissing);
    file.close();
    return ok;
}

// Stores the value when it differs; true when it changed.
template<typename T>
bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

// Stands in until setScreenOrientation() supplies another object, so m_orientation can be used
// without a null check.
class CSettingManager::OwnOrientation : public IScreenOrientation {
public:
    bool isLandscape() const override { return m_landscape; }
    void setLandscape(bool landscape) override { m_landscape = landscape; }

private:
    bool m_landscape = false;
};

CSettingManager* CSettingManager::instance()
{
    if (CSettingManager* existing = s_instance.load())
        return existing;
    // Callers that find no instance queue here, and the second check stops the later ones from
    // creating another. The mutex is held during init(), so nothing reached from there may call
    // instance(): the same thread would lock it twice.
    std::lock_guard lock(s_instanceMutex);
    if (!s_instance.load()) {
        auto* created = new CSettingManager();
        created->init();
        // Stored after init() so that the lock-free read above cannot hand out a manager that is
        // still loading.
        s_instance = created;
    }
    return s_instance.load();
}

CSettingManager* CSettingManager::existingInstance()
{
    return s_instance.load();
}

void CSettingManager::destroyInstance()
{
    std::lock_guard lock(s_instanceMutex);
    // The pointer is cleared before the destructor runs, so existingInstance() gives null during
    // the final save. Pointers fetched earlier dangle afterwards.
    delete s_instance.exchange(nullptr);
}

CSettingManager::CSettingManager(std::unique_ptr<ISaveTimer> timer)
    : m_ownOrientation(std::make_unique<OwnOrientation>())
    , m_orientation(m_ownOrientation.get())
    , m_timer(std::move(timer))
{
    if (!m_timer)
        m_timer = std::make_unique<RunLoopSaveTimer>([this] { timerFired(); });
    // Gives snapshot() something to return before init() has run; its callers dereference the
    // result without a null check.
    publish();
}

CSettingManager::~CSettingManager()
{
    // Tests m_unsaved rather than the dirty bits, since some changes set no bit, such as a
    // settings file recorded under another version.
    if (m_unsaved)
        save();
    m_timer->stop();
}

void CSettingManager::init()
{
    // Comes first because it sets the device's system version and model from the bundle before the
    // later steps run.
    loadBundleConfig();
    if (!loadUserFiles())
        loadDefaults();
    buildExtCommandTable();
    m_defaultUserAgent = buildDefaultUserAgent();
    publish();
}

// Copies all the working state into a fresh object and takes the lock just to swap the pointer, so
// readers wait briefly at most. A reader that holds the previous snapshot keeps it alive and
// unchanged through its shared pointer.
void CSettingManager::publish()
{
    auto next = std::make_shared<SettingsSnapshot>();
    next->values = m_values;
    next->identity = m_identity;
    next->commands = m_commands;
    next->extCommands = m_extCommands;
    next->defaultUserAgent = m_defaultUserAgent;
    next->themeColors = m_themeColors;
    next->bundleConfig = m_bundleConfig;
    std::lock_guard lock(m_snapshotMutex);
    m_snapshot = std::move(next);
}

std::shared_ptr<const SettingsSnapshot> CSettingManager::snapshot() const
{
    std::lock_guard lock(m_snapshotMutex);
    return m_snapshot;
}

void CSettingManager::markDirty(uint32_t groups)
{
    // After publish(): a save that clears these bits has the new values.
    m_dirty.fetch_or(groups);
    // save() takes and clears m_dirty but leaves m_changed alone, so these bits outlast a save.
    m_changed.fetch_or(groups);
}

bool CSettingManager::landscape() const
{
    return m_orientation->isLandscape();
}

void CSettingManager::setScreenOrientation(IScreenOrientation* orientation)
{
    // Null brings the built-in object back. The pointer is not owned, so the object must outlive
    // its use here or be replaced first.
    m_orientation = orientation ? orientation : m_ownOrientation.get();
}

bool CSettingManager::setValue(int id, const QString& text)
{
    // A text the settings file could not hold is refused, not dropped at save.
    if (const SettingField* field = settingFieldForId(id)) {
        // Stands before any state changes, so a refused text leaves values, flags and timer as
        // they were.
        if (!isWritableSettingText(*field, text))
            return false;
    }
    m_unsaved = true;
    // The text is read in three ways up front, and the type of the field decides which result
    // counts. Zoom travels as tenths: "15" becomes 1.5, and value() gives "15" back.
    const int number = valueToInt(text);
    const bool flag = text == QLatin1String("1") || parseBool(text);
    const float zoom = float(number / 10.0);
    uint32_t dirty = 0;
    bool known = true;

    if (id == kLandscapeId) {
        // The orientation lives in the m_orientation object, not in m_values, so no group becomes
        // dirty.
        m_orientation->setLandscape(flag);
    } else if (id == kFullScreenId) {
        UiSettings& ui = m_values.ui;
        bool changed = assign(ui.FullScreen, flag);
        // FullScreen is the current state, and each orientation remembers its own. In landscape,
        // "1" sets FullScreen and LandscapeFullScreen and leaves PortraitFullScreen alone. The |=
        // makes the second store happen even when the first one changed something.
        changed |= assign(landscape() ? ui.LandscapeFullScreen : ui.PortraitFullScreen, ui.FullScreen);
        if (changed)
            dirty |= bit(UiGroup);
    } else if (id == kPageValueId) {
        // Sets no group bit, so this change alone does not make the timer save; m_unsaved still
        // makes the destructor do so. The download value below works the same way.
        m_values.page.pageValue = number;
    } else if (id == kDownloadValueId) {
        m_values.download.downloadValue = number;
    } else if (const SettingField* field = settingFieldForId(id)) {
        const SettingFieldPtr ptr = field->field(m_values);
        bool changed = false;
        if (auto* b = std::get_if<bool*>(&ptr))
            changed = assign(**b, field->form == SettingForm::IntBool ? number != 0 : flag);
        else if (auto* i = std::get_if<int*>(&ptr))
            changed = assign(**i, number);
        else if (auto* f = std::get_if<float*>(&ptr))
            changed = assign(**f, zoom);
        else if (auto* s = std::get_if<QString*>(&ptr))
            changed = assign(**s, text);
        // Id 85 is reported under the UI group whatever group its field entry names, so the
        // listeners of that group hear of it.
        if (changed)
            dirty |= bit(id == kNoFootmarkId ? UiGroup : field->group);
        // Records that a choice was made, even when the chosen mode equals the current one.
        if (id == kProxyModeId)
            m_values.advance.proxyModeChosen = true;
    } else {
        known = false;
    }

    publish();
    markDirty(dirty);
    // Started even when nothing changed; timerFired() then finds no dirty group and writes
    // nothing. Saving from the timer keeps file access out of this call.
    m_timer->startOneShot(0);
    return known;
}

bool CSettingManager::value(int id, QString& out)
{
    out.clear();
    if (id == kFullScreenId) {
        UiSettings& ui = m_values.ui;
        // The screen may have turned since the last call, so the current state is taken again from
        // the field of the present orientation. This is why a read publishes and the method is not
        // const.
        ui.FullScreen = landscape() ? ui.LandscapeFullScreen : ui.PortraitFullScreen;
        publish();
        // This id answers "true" or "false", while the bool fields below answer "1" or "0";
        // setValue() accepts both forms.
        out = boolToString(ui.FullScreen);
        return true;
    }
    if (id == kPageValueId || id == kDownloadValueId) {
        out = intToString(id == kPageValueId ? m_values.page.pageValue : m_values.download.downloadValue);
        return true;
    }
    const SettingField* field = id >= kFirstId && id <= kLastId ? settingFieldForId(id) : nullptr;
    if (!field)
        return false;
    const SettingFieldPtr ptr = field->field(m_values);
    if (auto* b = std::get_if<bool*>(&ptr))
        out = **b ? QStringLiteral("1") : QStringLiteral("0");
    else if (auto* i = std::get_if<int*>(&ptr))
        out = intToString(**i);
    else if (auto* f = std::get_if<float*>(&ptr))
        out = intToString(int(**f * 10 + 0.5));
    else if (auto* s = std::get_if<QString*>(&ptr))
        out = **s;
    return true;
}

bool CSettingManager::isDirty() const
{
    return (m_dirty.load() & kTimerGroups) != 0;
}

bool CSettingManager::isGroupDirty(int group) const
{
    // The range is tested before bit() is called, because a shift by a negative or too large count
    // is undefined.
    return group >= 0 && group < kListenerGroupCount && (m_dirty.load() & bit(group));
}

void CSettingManager::setGroupFlags(bool dirty)
{
    // Overwrites the whole mask, including the groups without listeners, and leaves m_changed as
    // it is.
    m_dirty = dirty ? kAllGroups : 0;
}

void CSettingManager::addListener(int group, ISettingChangeListener* listener)
{
    if (group < 0 || group >= kListenerGroupCount || !listener)
        return;
    auto& list = m_listeners[group];
    // A second registration in the same group is ignored, so a listener is told once for that
    // group.
    if (std::find(list.begin(), list.end(), listener) == list.end())
        list.push_back(listener);
}

void CSettingManager::removeListener(int group, ISettingChangeListener* listener)
{
    if (group < 0 || group >= kListenerGroupCount)
        return;
    auto& list = m_listeners[group];
    list.erase(std::remove(list.begin(), list.end(), listener), list.end());
}

// Works from the dirty bits that save() clears, so it has to run before the save to reach anyone.
// It clears no bits itself: a second call before the save tells the same listeners again.
void CSettingManager::notifyListeners()
{
    for (int group = 0; group < kListenerGroupCount; ++group) {
        if (!isGroupDirty(group))
            continue;
        // A listener may remove itself while it is told.
        const std::vector<ISettingChangeListener*> listeners = m_listeners[group];
        for (ISettingChangeListener* listener : listeners) {
            const auto& live = m_listeners[group];
            // The loop walks a copy, so removals cannot upset it, and this search skips a listener
            // that an earlier one removed and perhaps deleted. One added meanwhile is not told for
            // this group in this pass.
            if (std::find(live.begin(), live.end(), listener) != live.end())
                listener->settingsChanged();
        }
    }
}

void CSettingManager::timerFired()
{
    if (isDirty())
        save();
}

// Works on a snapshot and a copy of the zoom table, so values may change while the files are
// written. A refused value makes the result false although the remaining settings were stored, and
// save() then keeps the changes marked as unsaved.
bool CSettingManager::writeFiles(const SettingsSnapshot& snapshot, const QHash<QString, float>& zoom)
{
    const QString folder = configDirectory();
    if (!directoryExists(folder) && !createDirectory(folder)) {
        std::fprintf(stderr, "settings: cannot create %s\n", qPrintable(folder));
        return false;
    }
    IniFile settings;
    // What cannot be written is reported, and the rest is still saved.
    const QStringList refused = writeSettingValues(snapshot.values, snapshot.identity.ver, settings);
    for (const QString& key : refused)
        std::fprintf(stderr, "settings: the value of %s cannot be written\n", qPrintable(key));
    if (!settings.saveToFile(folder + kSettingFile)) {
        std::fprintf(stderr, "settings: cannot write %s\n", qPrintable(folder + kSettingFile));
        return false;
    }
    const QString zoomPath = folder + kZoomFile;
    IniFile zoomFile;
    // A host that cannot be a key is left out, never a reason to fail the save.
    for (const QString& host : writeZoomTable(zoom, zoomFile))
        std::fprintf(stderr, "settings: zoom of host %s not stored\n", qPrintable(host));
    // With nothing to store the old file has to go, or the next start would bring its zoom rates
    // back. A file that is already absent counts as success.
    if (zoomFile.sections().empty())
        return refused.isEmpty() && (!fileExists(zoomPath) || removeFile(zoomPath));
    return zoomFile.saveToFile(zoomPath) && refused.isEmpty();
}

bool CSettingManager::save()
{
    std::lock_guard lock(m_saveMutex);
    // Taken before the snapshot: a change made meanwhile keeps its own flag.
    const uint32_t dirty = m_dirty.exchange(0);
    m_unsaved = false;
    const bool ok = writeFiles(*snapshot(), zoomTable());
    if (!ok) {
        // Puts the taken bits back with an OR, so bits set by other changes during the write
        // survive and a later save tries again.
        m_dirty.fetch_or(dirty);
        m_unsaved = true;
    }
    return ok;
}

bool CSettingManager::readSettingsFile(const QString& path)
{
    IniFile ini;
    if (!ini.loadFromFile(path))
        return false;
    SettingsReadContext context;
    context.isDefaultsFile = path.contains(kDefaultsFile);
    context.smallScreen = smallScreen();
    context.storageRoot = storageRootPath();
    readSettingValues(ini, m_values, context);
    if (!context.isDefaultsFile) {
        const QString version = recordedVersion(ini);
        // A file without a version, or from another one, is marked unsaved so that it is written
        // again with the current version, at the latest by the destructor.
        if (version.isNull() || version.compare(m_identity.ver, Qt::CaseInsensitive) != 0)
            m_unsaved = true;
    }
    publish();
    return true;
}

// The fallback when the defaults file cannot be loaded. Four groups are reset in full, but in the
// network group just the five fields assigned here; its other fields keep their current values.
void CSettingManager::applyBuiltInDefaults()
{
    const SettingValues builtIn;
    m_values.ui = builtIn.ui;
    m_values.page = builtIn.page;
    NetworkSettings& network = m_values.network;
    network.AccessPoint = builtIn.network.AccessPoint;
    network.UserAgentType = builtIn.network.UserAgentType;
    network.VqproxyAddr = builtIn.network.VqproxyAddr;
    network.ZaviZideruZivi = builtIn.network.ZaviZideruZivi;
    network.CD_Recycle = builtIn.network.CD_Recycle;
    m_values.advance = builtIn.advance;
    m_values.download = builtIn.download;
}

void CSettingManager::loadDefaults()
{
    m_unsaved = true;
    if (!readSettingsFile(settingDirectory() + kDefaultsFile))
        applyBuiltInDefaults();
    {
        // The braces release the zoom lock before the listeners run. One that calls hostZoom()
        // would otherwise lock the same mutex twice on this thread.
        std::lock_guard lock(m_zoomMutex);
        m_zoom.clear();
    }
    const QString zoomPath = configDirectory() + kZoomFile;
    if (fileExists(zoomPath))
        removeFile(zoomPath);
    publish();
    setGroupFlags(true);
    // setGroupFlags() has already filled m_dirty; this call also records the groups in m_changed.
    markDirty(kAllGroups);
    // Told before the timer starts, since the save it triggers clears the bits that select the
    // listeners.
    notifyListeners();
    m_timer->startOneShot(0);
}

// Two marker files decide. The new-install flag makes this start a new install and is used up;
// without it, a missing started flag means the same. Both paths leave the started flag behind, so
// the next start finds it and reports false unless the new-install flag has appeared again.
void CSettingManager::detectNewInstall()
{
    m_newInstall = false;
    const QString root = dataRootPath();
    // A first start may find no documents folder yet.
    if (!directoryExists(root))
        createDirectory(root);
    const QString started = root + kStartedFlag;
    if (fileExists(root + kNewInstallFlag)) {
        m_newInstall = true;
        removeFile(root + kNewInstallFlag);
        if (!fileExists(started))
            createEmptyFile(started);
    } else if (!fileExists(started)) {
        m_newInstall = true;
        createEmptyFile(started);
    }
}

bool CSettingManager::loadUserFiles()
{
    detectNewInstall();
    IniFile zoomFile;
    // Zoom rates are optional: a missing file does not affect the result, which depends on the
    // settings file alone. If that one fails, init() calls loadDefaults(), which drops the rates
    // read here.
    if (zoomFile.loadFromFile(configDirectory() + kZoomFile)) {
        std::lock_guard lock(m_zoomMutex);
        m_zoom = readZoomTable(zoomFile);
    }
    return readSettingsFile(configDirectory() + kSettingFile);
}

void CSettingManager::resetToDefaults()
{
    const QString path = configDirectory() + kSettingFile;
    // Removed at once instead of waiting for the save to overwrite it, so a run that ends before
    // then does not bring the old settings back at the next start.
    if (fileExists(path))
        removeFile(path);
    loadDefaults();
}

void CSettingManager::loadBundleConfig()
{
    IniFile ini;
    if (!ini.loadFromFile(settingDirectory() + kDefaultsFile))
        return;
    m_bundleConfig.clear();
    for (const auto& [name, section] : ini.sections()) {
        QHash<QString, QString>& table = m_bundleConfig[name];
        // Values are kept as written, quotes included; bundleValue() strips them on reading.
        for (const auto& [key, value] : section->values())
            table.insert(key, value);
    }
    // Needed before the calls below: bundleValue() reads the published snapshot, not
    // m_bundleConfig.
    publish();
    SystemDevice& device = SystemDevice::instance();
    const QString version = bundleValue("Device", "SystemVersion");
    if (!version.isEmpty())
        device.setSystemVersion(version);
    const QString model = bundleValue("Device", "MachineModel");
    if (!model.isEmpty())
        device.setMachineModel(model);

    // Starts from the thresholds in force, so a key that is absent or not a number leaves its
    // limit unchanged.
    MemoryThresholds thresholds = MemoryPressure::instance().thresholds();
    bool ok = false;
    const double floor = bundleValue("Memory", "LowMemoryFloorMB").toDouble(&ok);
    if (ok)
        thresholds.floorMB = floor;
    const double ceiling = bundleValue("Memory", "LowMemoryCeilingMB").toDouble(&ok);
    if (ok)
        thresholds.ceilingMB = ceiling;
    MemoryPressure::instance().setThresholds(thresholds);

    const auto hosts = m_bundleConfig.constFind(QStringLiteral("OwnHosts"));
    if (hosts != m_bundleConfig.constEnd()) {
        // Added to the hosts already known, with lower-case names so that spelling in the file
        // does not matter.
        for (auto it = hosts->constBegin(); it != hosts->constEnd(); ++it)
            m_identity.ownHosts.insert(it.key().toLower(), stripQuotes(it.value()));
        publish();
    }
}

QString CSettingManager::bundleValue(const QString& section, const QString& key) const
{
    // Holding the snapshot keeps the table alive while the iterators below point into it, even if
    // another thread publishes meanwhile.
    const auto snap = snapshot();
    const auto s = snap->bundleConfig.constFind(section);
    if (s == snap->bundleConfig.constEnd())
        return QString();
    const auto v = s->constFind(key);
    return v == s->constEnd() ? QString() : stripQuotes(v.value());
}

void CSettingManager::buildExtCommandTable()
{
    m_extCommands.build();
    publish();
}

bool CSettingManager::isExtCommand(const QString& address) const
{
    return snapshot()->extCommands.isExtCommand(address);
}

int CSettingManager::extCommandKind(const QString& address) const
{
    return snapshot()->extCommands.kind(address);
}

QString CSettingManager::commandUrl(const QString& name) const
{
    return snapshot()->commands.url(name);
}

QString CSettingManager::parseCommandUrl(const QString& address) const
{
    // The leading :: selects the free function; the unqualified name would find this method
    // instead.
    return ::parseCommandUrl(address, snapshot()->commands);
}

QString CSettingManager::userAgent() const
{
    // The type and the default text come from one snapshot, so a change between two reads cannot
    // mix old and new.
    const auto snap = snapshot();
    return userAgentForType(snap->values.network.UserAgentType, snap->defaultUserAgent);
}

QString CSettingManager::defaultUserAgent() const
{
    return snapshot()->defaultUserAgent;
}

void CSettingManager::addCommandUrl(const QString& name, const QString& url, const QString& extra,
    const QString& paramFlag)
{
    const CommandUrlEntry& entry = m_commands.add(name, url, extra, paramFlag);
    const QString host = QUrl(url).host();
    // An address without a host still enters the command table but adds nothing to the host
    // tables.
    if (!host.isEmpty()) {
        if (paramFlag.trimmed().toLower() == QLatin1String("vqcpara")) {
            m_identity.ownHosts.insert(host, QStringLiteral("vqcpara"));
            // Cleared because the set of own hosts was written to; updateIdentity() clears it too
            // when an edit changes their number.
            m_ownHostsReady = false;
        }
        const QString& key = entry.name;
        // The favourites commands also register their host under the command's name.
        // "favo_srv_url" and "sync_favo" share one stored address, so the later call wins;
        // "downloadfavo" stores the host alone.
        if (key == QLatin1String("favo_srv_url") || key == QLatin1String("sync_favo")) {
            m_identity.commandHosts.insert(host, key);
            m_identity.favoritesSyncUrl = url;
        } else if (key == QLatin1String("uploadfavo")) {
            m_identity.commandHosts.insert(host, key);
            m_identity.favoritesUploadUrl = url;
        } else if (key == QLatin1String("downloadfavo")) {
            m_identity.commandHosts.insert(host, key);
        }
    }
    publish();
}

bool CSettingManager::isNightTheme() const
{
    return m_values.ui.CurrentTheme == QLatin1String("night");
}

QString CSettingManager::otherNetworkName()
{
    return QStringLiteral("others");
}

QString CSettingManager::networkTypeName(const QString& accessPointName)
{
    // "WiFi" in any case gives "net"; every other name, an empty one included, gives "proxy".
    return accessPointName.compare(QLatin1String("wifi"), Qt::CaseInsensitive) == 0 ? QStringLiteral("net")
                                                                                    : QStringLiteral("proxy");
}

// The callback edits the working copy in place, and readers see the result in one step once it
// returns. No group is marked and no save is scheduled, which also holds for the two methods
// below.
void CSettingManager::updateIdentity(const std::function<void(ClientIdentity&)>& edit)
{
    const int hosts = m_identity.ownHosts.size();
    edit(m_identity);
    if (m_identity.ownHosts.size() != hosts)
        m_ownHostsReady = false;
    publish();
}

void CSettingManager::updateNetwork(const std::function<void(NetworkSettings&)>& edit)
{
    edit(m_values.network);
    publish();
}

void CSettingManager::updateThemeColors(const std::function<void(ThemeColors&)>& edit)
{
    edit(m_themeColors);
    publish();
}

// Zoom rates stay outside the snapshot under their own mutex, so changing one does not copy all
// the settings. For an unknown host the out value is left as it was.
bool CSettingManager::hostZoom(const QString& host, float& zoom) const
{
    std::lock_guard lock(m_zoomMutex);
    const auto it = m_zoom.constFind(host);
    if (it == m_zoom.constEnd())
        return false;
    zoom = it.value();
    return true;
}

void CSettingManager::setHostZoom(const QString& host, float zoom)
{
    std::lock_guard lock(m_zoomMutex);
    // Sets no dirty bit and starts no timer; the rate reaches the file with the next save().
    m_zoom.insert(host, zoom);
}

QHash<QString, float> CSettingManager::zoomTable() const
{
    std::lock_guard lock(m_zoomMutex);
    // Returns a copy made under the lock, so save() can write it out without blocking other zoom
    // calls.
    return m_zoom;
}
