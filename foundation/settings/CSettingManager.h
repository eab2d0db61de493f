#pragma once
#include "foundation/settings/ISaveTimer.h"
#include "foundation/settings/ISettingChangeListener.h"
#include "foundation/settings/SettingsSnapshot.h"
#include "foundation/settings/TrafficCounters.h"

#include <QHash>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The screen's orientation as the screen metrics keep it; the services
// register theirs. Without one the manager keeps the flag itself.
class IScreenOrientation {
public:
    virtual ~IScreenOrientation() = default;
    virtual bool isLandscape() const = 0;
    virtual void setLandscape(bool landscape) = 0;
};

// The process-wide store of the browser's settings, set by numeric setting
// id and read back as strings, grouped as the settings file groups them.
//
// Threads: the manager belongs to the main thread, which changes it and runs
// its save timer. Everything the engine thread needs it reads from snapshot()
// (an immutable copy published after every change) or through the members
// marked "any thread". save() may run on either thread; saves never overlap.
class CSettingManager {
public:
    // Creates the manager (and loads it) on first use, on the main thread.
    static CSettingManager* instance();
    // The manager when it exists, else null; any thread.
    static CSettingManager* existingInstance();
    static void destroyInstance();

    // A manager of its own with the given save timer (null: the run loop's).
    explicit CSettingManager(std::unique_ptr<ISaveTimer> timer = nullptr);
    // Saves when there are unsaved changes.
    ~CSettingManager();
    CSettingManager(const CSettingManager&) = delete;
    CSettingManager& operator=(const CSettingManager&) = delete;

    // Loads the settings files or the defaults, builds the command table and
    // the default user agent.
    void init();

    // By setting id. setValue answers false for an id without a field (the
    // save timer is started anyway) and for a text the settings file could not
    // hold (a line break, or leading white space or '=' where unquoted): that
    // text changes nothing.
    bool setValue(int id, const QString& text);
    bool value(int id, QString& out);

    bool isDirty() const;
    bool isGroupDirty(int group) const;
    void setGroupFlags(bool dirty);
    bool isUnsaved() const { return m_unsaved.load(); }
    // The groups whose values changed since the last call: what the open tabs
    // must apply again. Kept apart from the dirty flags, which the save clears
    // on its own schedule.
    uint32_t takeChangedGroups() { return m_changed.exchange(0); }
    bool isNewInstall() const { return m_newInstall; }

    // Groups 0 to 5; other numbers are ignored. A listener is kept once.
    void addListener(int group, ISettingChangeListener* listener);
    void removeListener(int group, ISettingChangeListener* listener);
    // Calls the listeners of every dirty group 0 to 5, in group order.
    void notifyListeners();

    // Writes "setting.ini" and "zoomrate.ini"; true on success. A failed save
    // keeps the flags, so the next change or the destructor tries again.
    bool save();
    void timerFired();

    // Settings files.
    bool readSettingsFile(const QString& path);
    void loadDefaults();
    bool loadUserFiles();
    void detectNewInstall();
    void resetToDefaults();

    // Internal addresses and user agents; any thread.
    void buildExtCommandTable();
    bool isExtCommand(const QString& address) const;
    int extCommandKind(const QString& address) const;
    QString commandUrl(const QString& name) const;
    QString parseCommandUrl(const QString& address) const;
    QString userAgent() const;
    QString defaultUserAgent() const;
    // Main thread: registers a server command (user-data service).
    void addCommandUrl(const QString& name, const QString& url, const QString& extra, const QString& paramFlag);

    bool isNightTheme() const;
    static QString otherNetworkName();
    int networkType() const { return 0; }
    static QString networkTypeName(const QString& accessPointName);

    // Main thread: the fields themselves, and edits of the values the
    // services fill (each edit is published at once).
    const SettingValues& values() const { return m_values; }
    const ClientIdentity& identity() const { return m_identity; }
    void updateIdentity(const std::function<void(ClientIdentity&)>& edit);
    void updateNetwork(const std::function<void(NetworkSettings&)>& edit);
    void updateThemeColors(const std::function<void(ThemeColors&)>& edit);
    void setScreenOrientation(IScreenOrientation* orientation);

    // Any thread.
    std::shared_ptr<const SettingsSnapshot> snapshot() const;
    TrafficCounters& traffic() { return m_traffic; }
    bool ownHostsReady() const { return m_ownHostsReady.load(); }
    void setOwnHostsReady(bool ready) { m_ownHostsReady = ready; }
    // Per-host zoom factors; the engine windows add to them while zooming.
    bool hostZoom(const QString& host, float& zoom) const;
    void setHostZoom(const QString& host, float zoom);
    QHash<QString, float> zoomTable() const;
    // A value of the bundle's defaults outside the settings (a key, a
    // stand-in), quotes stripped; null when absent.
    QString bundleValue(const QString& section, const QString& key) const;

private:
    class OwnOrientation;

    void publish();
    void markDirty(uint32_t groups);
    void loadBundleConfig();
    void applyBuiltInDefaults();
    bool landscape() const;
    bool writeFiles(const SettingsSnapshot& snapshot, const QHash<QString, float>& zoom);

    SettingValues m_values;
    ClientIdentity m_identity;
    ThemeColors m_themeColors;
    TrafficCounters m_traffic;
    std::vector<ISettingChangeListener*> m_listeners[kListenerGroupCount];
    std::atomic<uint32_t> m_dirty {0};
    std::atomic<uint32_t> m_changed {0};
    std::atomic<bool> m_unsaved {false};
    bool m_newInstall = false;
    QString m_defaultUserAgent;
    CommandUrlTable m_commands;
    ExtCommandTable m_extCommands;
    QHash<QString, QHash<QString, QString>> m_bundleConfig;
    std::atomic<bool> m_ownHostsReady {false};

    std::unique_ptr<IScreenOrientation> m_ownOrientation;
    IScreenOrientation* m_orientation;

    mutable std::mutex m_zoomMutex;
    QHash<QString, float> m_zoom;

    mutable std::mutex m_snapshotMutex;
    std::shared_ptr<const SettingsSnapshot> m_snapshot;

    std::mutex m_saveMutex;
    std::unique_ptr<ISaveTimer> m_timer;
};
