#pragma once

// Told when a settings group it subscribed to is notified (CSettingManager::
// addListener). Called on the main thread.
class ISettingChangeListener {
public:
    virtual ~ISettingChangeListener() = default;
    virtual void settingsChanged() = 0;
};
