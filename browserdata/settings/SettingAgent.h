#pragma once
#include "platform/core/RefPtr.h"

#include <QString>

class ISettingPages;

// The one write path of the browser's preferences: each goes to the user
// defaults, and those the page engine needs are also copied to the settings
// manager by id, after which every open own-engine page applies the
// manager's values. Holds no state. Main thread only.
class SettingAgent : public platform::RefCounted {
public:
    static platform::RefPtr<SettingAgent> standardSettingAgent();
    // The open pages (the page manager registers itself; null: none).
    static void setPages(ISettingPages* pages);
    ~SettingAgent() override;

    void setBool(bool value, const QString& key);
    void setInteger(long long value, const QString& key);
    void setOpenLinkType(int type);
    void setDiskCacheType(int type);
    void setFormSaveType(int type);
    void setQuickPanelType(int type);
    int getOpenLinkType() const;
    int getDiskCacheType() const;
    int getFormSaveType() const;
    int getQuickPanelType() const;
    bool boolForKey(const QString& key) const;
    long long integerForKey(const QString& key) const;
    float floatForkey(const QString& key) const;
    void setFloat(float value, const QString& key);

    void updateCoreSettings();
    void onSettingChanged() { updateCoreSettings(); }
    void resetCoreSettings();
    bool flush();
    void clear() { }

private:
    SettingAgent() = default;
    void setTyped(int id, int value, const QString& key);
};

// The defaults of every preference, in both stores.
void loadDefaultSettings();
// True for the whole of the first run (no "hasLaunched" at its first call).
bool isFirstLaunch();
void applyFirstLaunchDefaults();
// Forgets what isFirstLaunch remembered (tests).
void resetFirstLaunchState();
