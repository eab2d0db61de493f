/*
 * Reads the limit afresh from the settings on every call and falls back to a built-in value.
 */
#include "services/envelope/ReplyLimit.h"
#include "foundation/settings/CSettingManager.h"

int64_t serverReplyLimit()
{
    constexpr int64_t defaultLimit = 8 * 1024 * 1024;
    if (const CSettingManager* settings = CSettingManager::existingInstance()) {
        bool ok = false;
        const qlonglong value
            = settings->bundleValue(QStringLiteral("ServerLimits"), QStringLiteral("ServerReplyMaxBytes")).toLongLong(&ok);
        // Text that is no number clears ok; zero and negative values also take the default.
        if (ok && value > 0)
            return value;
    }
    return defaultLimit;
}
