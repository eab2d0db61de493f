#pragma once
#include <QString>
#include <functional>

class IUserDataCleaner;

// The settings screen's clearing rows, run once the user confirmed.
class UserDataClearing {
public:
    enum Kind { Cookies = 1, DiskCaches = 2, FormData = 4, Favicons = 8 };

    // The tab views' calls (null: VqWebViewDataCleaner).
    static void setCleaner(IUserDataCleaner* cleaner);
    // "CleanHistory", "CleanCookie", "CleanFormData", "CleanCache" or
    // "LoadDefault"; screensChanged runs after the defaults are restored.
    // False for another key.
    static bool run(const QString& rowKey, const std::function<void()>& screensChanged = {});
};
