/*
 * Writes preferences to two stores and makes open pages follow. A setter first copies a mirrored
 * value as text to CSettingManager, then updateCoreSettings has the open pages of view type 1
 * apply the manager's values, and the user defaults are written last. Getters read the user
 * defaults only, so the manager is a copy for the engine and not a source here.
 * loadDefaultSettings runs the same setters for a whole set of values, and
 * applyFirstLaunchDefaults calls it during a first run.
 */
#include "browserdata/settings/SettingAgent.h"

#include "browserdata/settings/ISettingPages.h"
#include "foundation/settings/CSettingManager.h"
#include "platform/ui/UserDefaults.h"

#include <array>

namespace {
// A plain pointer beside the counted references handed out. The destructor clears it, so the next
// standardSettingAgent call builds a new agent instead of returning a destroyed one.
SettingAgent* s_shared = nullptr;
ISettingPages* s_pages = nullptr;

// How a bool is spelled in the manager, which takes text. With ThreeZero, true becomes "3" and
// false "0"; the user defaults still get a real bool.
enum class BoolText { TrueFalse, OneZero, ThreeZero };

struct MirroredBool {
    const char* key;
    int id;
    BoolText text;
};

// In the order the keys are compared.
constexpr std::array<MirroredBool, 8> kMirroredBools {{
    { "NoFootmark", 85, BoolText::TrueFalse },
    { "LandscapeScreen", 24, BoolText::TrueFalse },
    { "FullScreen", 25, BoolText::TrueFalse },
    { "PrereadMode", 46, BoolText::ThreeZero },
    { "StartupOpenPage", 23, BoolText::OneZero },
    { "EnableGIF", 19, BoolText::TrueFalse },
    { "EnableJavaScript", 48, BoolText::TrueFalse },
    { "ShowLinkUnderline", 4, BoolText::OneZero },
}};

struct MirroredInteger {
    const char* key;
    int id;
};

// Keys missing from this table and from kMirroredBools are written to the user defaults alone. The
// link, disk cache and form types are mirrored too, but through setTyped with their ids given
// directly.
constexpr std::array<MirroredInteger, 2> kMirroredIntegers {{
    { "PageCacheCapacity", 50 },
    { "DownloadTaskCount", 39 },
}};

QString boolText(BoolText kind, bool value)
{
    switch (kind) {
    case BoolText::TrueFalse:
        return value ? QStringLiteral("true") : QStringLiteral("false");
    case BoolText::OneZero:
        return value ? QStringLiteral("1") : QStringLiteral("0");
    case BoolText::ThreeZero:
        return value ? QStringLiteral("3") : QStringLiteral("0");
    }
    return QString();
}

void copyToManager(int id, const QString& text)
{
    if (CSettingManager* manager = CSettingManager::instance())
        manager->setValue(id, text);
}

ui::UserDefaults& defaults() { return ui::UserDefaults::standard(); }

// The answer has to be remembered because isFirstLaunch writes "hasLaunched" at once; reading the
// key again would turn a first run into a later one.
int s_firstLaunch = -1; // -1 not asked yet, else the remembered answer
} // namespace

platform::RefPtr<SettingAgent> SettingAgent::standardSettingAgent()
{
    if (!s_shared)
        s_shared = new SettingAgent;
    return platform::RefPtr<SettingAgent>(s_shared);
}

void SettingAgent::setPages(ISettingPages* pages)
{
    s_pages = pages;
}

SettingAgent::~SettingAgent()
{
    if (s_shared == this)
        s_shared = nullptr;
}

// For example, setBool(true, "PrereadMode") puts "3" under id 46 and true in the user defaults.
// The manager copy must come before updateCoreSettings, or the pages would apply the previous
// value. The pages are updated even when the key has no mirror.
void SettingAgent::setBool(bool value, const QString& key)
{
    for (const MirroredBool& mirrored : kMirroredBools) {
        if (key == QLatin1String(mirrored.key)) {
            copyToManager(mirrored.id, boolText(mirrored.text, value));
            break;
        }
    }
    updateCoreSettings();
    defaults().setBool(value, key);
    defaults().synchronize();
}

void SettingAgent::setInteger(long long value, const QString& key)
{
    for (const MirroredInteger& mirrored : kMirroredIntegers) {
        if (key == QLatin1String(mirrored.key)) {
            copyToManager(mirrored.id, QString::number(value));
            break;
        }
    }
    updateCoreSettings();
    defaults().setInteger(value, key);
    defaults().synchronize();
}

void SettingAgent::setTyped(int id, int value, const QString& key)
{
    copyToManager(id, QString::number(value));
    updateCoreSettings();
    defaults().setInteger(value, key);
}

void SettingAgent::setOpenLinkType(int type) { setTyped(13, type, QStringLiteral("LinkOpenPolicy")); }
void SettingAgent::setDiskCacheType(int type) { setTyped(47, type, QStringLiteral("DiskCacheMode")); }
void SettingAgent::setFormSaveType(int type) { setTyped(7, type, QStringLiteral("FormSave")); }

// Kept in the user defaults alone, with no manager copy and no page update. Moving the panel is up
// to the caller, as SettingActions::chooseOption does with its message.
void SettingAgent::setQuickPanelType(int type)
{
    defaults().setInteger(type, QStringLiteral("QuickPanelLayoutLeft"));
}

int SettingAgent::getOpenLinkType() const { return int(defaults().integerForKey(QStringLiteral("LinkOpenPolicy"))); }
int SettingAgent::getDiskCacheType() const { return int(defaults().integerForKey(QStringLiteral("DiskCacheMode"))); }
int SettingAgent::getFormSaveType() const { return int(defaults().integerForKey(QStringLiteral("FormSave"))); }
int SettingAgent::getQuickPanelType() const { return int(defaults().integerForKey(QStringLiteral("QuickPanelLayoutLeft"))); }

bool SettingAgent::boolForKey(const QString& key) const { return defaults().boolForKey(key); }
long long SettingAgent::integerForKey(const QString& key) const { return defaults().integerForKey(key); }
float SettingAgent::floatForkey(const QString& key) const { return float(defaults().doubleForKey(key)); }

void SettingAgent::setFloat(float value, const QString& key)
{
    defaults().setDouble(double(value), key);
    defaults().synchronize();
}

void SettingAgent::updateCoreSettings()
{
    if (!s_pages)
        return;
    // Taken once for every tab: what this change touched.
    CSettingManager* manager = CSettingManager::existingInstance();
    // Asked for before the loop so that each page gets the same groups. With no manager yet, the
    // pages are still called, with 0.
    const uint32_t groups = manager ? manager->takeChangedGroups() : 0;
    // The count is read again at every step: a page may close meanwhile.
    for (int i = 0; i < s_pages->pageCount(); ++i) {
        if (s_pages->viewTypeAt(i) == 1)
            s_pages->updateSettingsAt(i, groups);
    }
}

void SettingAgent::resetCoreSettings()
{
    if (CSettingManager* manager = CSettingManager::instance())
        manager->resetToDefaults();
}

// False when there is no manager or when its save fails. It covers the manager's store only; the
// user defaults are written through synchronize.
bool SettingAgent::flush()
{
    CSettingManager* manager = CSettingManager::instance();
    return manager && manager->save();
}

void loadDefaultSettings()
{
    auto agent = SettingAgent::standardSettingAgent();
    // Each value's forced write of the user defaults waits for the last one:
    // one write at the end, with every value (a dozen each with its own sync
    // held the first start).
    ui::UserDefaults::WriteHold hold(defaults());
    // The reset has to come first, since the setters below put their own values over the manager's
    // defaults.
    agent->resetCoreSettings();
    agent->setBool(false, QStringLiteral("NoFootmark"));
    agent->setBool(false, QStringLiteral("ScreenLocked"));
    agent->setBool(false, QStringLiteral("ShowPageTurnBtn"));
    agent->setOpenLinkType(1);
    agent->setQuickPanelType(0);
    agent->setBool(true, QStringLiteral("PrereadMode"));
    agent->setFormSaveType(0);
    agent->setBool(true, QStringLiteral("StartupOpenPage"));
    agent->setBool(true, QStringLiteral("EnableGIF"));
    agent->setBool(true, QStringLiteral("EnableJavaScript"));
    agent->setBool(false, QStringLiteral("ShowLinkUnderline"));
    agent->setInteger(3, QStringLiteral("PageCacheCapacity"));
    agent->setDiskCacheType(1);
    agent->setBool(true, QStringLiteral("DownloadNewTaskTip"));
    agent->setBool(true, QStringLiteral("DownloadFinishTip"));
    agent->setInteger(3, QStringLiteral("DownloadTaskCount"));
    // Both stores are completed here: flush saves the manager, and synchronize asks for the user
    // defaults write that the hold kept back.
    agent->flush();
    defaults().synchronize();
}

// On a first run the first call finds no "hasLaunched", remembers 1 and sets the key. Later calls
// in that run still return true, while the next run reads the key and remembers 0.
bool isFirstLaunch()
{
    if (s_firstLaunch < 0)
        s_firstLaunch = defaults().boolForKey(QStringLiteral("hasLaunched")) ? 0 : 1;
    if (s_firstLaunch == 1)
        defaults().setBool(true, QStringLiteral("hasLaunched"));
    return s_firstLaunch == 1;
}

void applyFirstLaunchDefaults()
{
    if (isFirstLaunch())
        loadDefaultSettings();
}

// Only the remembered answer goes. The stored "hasLaunched" stays, so the next isFirstLaunch
// returns false unless that key is removed as well.
void resetFirstLaunchState()
{
    s_firstLaunch = -1;
}
