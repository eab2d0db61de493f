/*
 * Maps a confirmed row's key to its clearing calls and runs them synchronously. Histories are
 * cleared through their agents, tab view data through an IUserDataCleaner that can be replaced,
 * and "LoadDefault" restores preferences instead of deleting data.
 */
#include "browserdata/settings/UserDataClearing.h"

#include "browserdata/agents/HistoryAgent.h"
#include "browserdata/agents/SearchbarAgent.h"
#include "browserdata/settings/IUserDataCleaner.h"
#include "browserdata/settings/SettingAgent.h"

namespace {
IUserDataCleaner* s_cleaner = nullptr;

// The fallback is built on first use and lives until exit. A cleaner given to setCleaner is not
// owned and must outlive its registration.
IUserDataCleaner& cleaner()
{
    static VqWebViewDataCleaner tabViews;
    return s_cleaner ? *s_cleaner : tabViews;
}

void clearHistories()
{
    HistoryAgent::standardHistoryAgent()->clear();
    SearchbarAgent::standardSearchbarAgent()->clear();
}
} // namespace

void UserDataClearing::setCleaner(IUserDataCleaner* cleanerToUse)
{
    s_cleaner = cleanerToUse;
}

bool UserDataClearing::run(const QString& rowKey, const std::function<void()>& screensChanged)
{
    if (rowKey == QLatin1String("CleanHistory")) {
        clearHistories();
        cleaner().cleanMyNavi();
    } else if (rowKey == QLatin1String("CleanCookie")) {
        cleaner().cleanUserData(Cookies);
    } else if (rowKey == QLatin1String("CleanFormData")) {
        cleaner().cleanUserData(FormData);
    } else if (rowKey == QLatin1String("CleanCache")) {
        clearHistories();
        cleaner().cleanHomePage();
        // The four kinds combine to mask 15, so this row also removes cookies and form data, not
        // just caches.
        cleaner().cleanUserData(Cookies | DiskCaches | FormData | Favicons);
        cleaner().cleanMyNavi();
    } else if (rowKey == QLatin1String("LoadDefault")) {
        loadDefaultSettings();
        // The defaults are already stored at this point, so the callback can read the restored
        // values.
        if (screensChanged)
            screensChanged();
        SettingAgent::standardSettingAgent()->onSettingChanged();
    } else {
        return false;
    }
    return true;
}
