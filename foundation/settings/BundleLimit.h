#pragma once
#include "foundation/settings/CSettingManager.h"
#include <cstdint>

// A limit the network stack keeps (cookie sizes and counts, decoder memory,
// waiting times), from section [NetworkLimits] of the bundle's defaults; the
// fallback without a settings manager or when the value is not a positive
// whole number.
inline uint32_t bundleLimit(const char* key, uint32_t fallback)
{
    const CSettingManager* settings = CSettingManager::existingInstance();
    if (!settings)
        return fallback;
    bool ok = false;
    const uint32_t value = settings->bundleValue(QStringLiteral("NetworkLimits"), QLatin1String(key)).trimmed().toUInt(&ok);
    return ok && value > 0 ? value : fallback;
}
