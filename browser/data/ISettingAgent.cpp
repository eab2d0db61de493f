/*
 * Answers settings from the user defaults until setStandard puts another, unowned agent in front.
 */
#include "browser/data/ISettingAgent.h"

#include "platform/ui/UserDefaults.h"

namespace {
ISettingAgent* g_agent = nullptr;
// -1 means not asked yet, 0 launched before, 1 first launch.
int g_firstLaunch = -1;
}

bool ISettingAgent::isFirstLaunch()
{
    if (g_firstLaunch < 0) {
        auto& defaults = ui::UserDefaults::standard();
        g_firstLaunch = defaults.boolForKey(QStringLiteral("hasLaunched")) ? 0 : 1;
        // Stored at once for the next run; this run keeps answering true from the cached 1, though
        // the stored flag is now set.
        if (g_firstLaunch)
            defaults.setBool(true, QStringLiteral("hasLaunched"));
    }
    return g_firstLaunch == 1;
}

bool ISettingAgent::boolForKey(const QString& key)
{
    return ui::UserDefaults::standard().boolForKey(key);
}

void ISettingAgent::setBoolForKey(bool value, const QString& key)
{
    ui::UserDefaults::standard().setBool(value, key);
}

int ISettingAgent::getOpenLinkType()
{
    return static_cast<int>(ui::UserDefaults::standard().integerForKey(QStringLiteral("LinkOpenPolicy")));
}

ISettingAgent& ISettingAgent::standard()
{
    static ISettingAgent defaults;
    return g_agent ? *g_agent : defaults;
}

void ISettingAgent::setStandard(ISettingAgent* agent)
{
    g_agent = agent;
}

void ISettingAgent::resetFirstLaunch()
{
    g_firstLaunch = -1;
}
