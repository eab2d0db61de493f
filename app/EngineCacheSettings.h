#pragma once
#include "foundation/settings/ISettingChangeListener.h"

// Keeps the engine's disk caches on the DiskCacheMode setting: command 0
// applies the mode of the settings snapshot, and every notified change of the
// settings' advance group applies the new mode on the engine thread.
class EngineCacheSettings : public ISettingChangeListener {
public:
    // Engine thread, from command 0: the engine's memory-cache emptier for
    // the clear-caches command, then the mode, the indexes and the capacity.
    static void applyAtEngineStart();

    // Main thread: listens to the advance group of the settings manager that
    // exists now, until destroyed (or until that manager is).
    EngineCacheSettings();
    ~EngineCacheSettings() override;
    EngineCacheSettings(const EngineCacheSettings&) = delete;
    EngineCacheSettings& operator=(const EngineCacheSettings&) = delete;

    void settingsChanged() override;
};
