#pragma once
#include <QString>

// The browser settings the pages read, filled by the settings agent of the
// browser data; until then the user defaults answer.
class ISettingAgent {
public:
    virtual ~ISettingAgent() = default;
    // YES for the whole process when "hasLaunched" was NO at the first call.
    virtual bool isFirstLaunch();
    virtual bool boolForKey(const QString& key);
    virtual void setBoolForKey(bool value, const QString& key);
    // "LinkOpenPolicy": 0 same page, 2 new foreground page, else background.
    virtual int getOpenLinkType();

    static ISettingAgent& standard();
    // Replaces the process-wide agent (null restores the defaults' one).
    static void setStandard(ISettingAgent* agent);
    // Forgets the first-launch answer (tests).
    static void resetFirstLaunch();
};
