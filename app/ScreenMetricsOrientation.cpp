/*
 * Passes the settings manager's orientation reads and writes straight to ScreenMetrics and keeps
 * no copy that could go stale.
 */
#include "app/ScreenMetricsOrientation.h"

#include "services/mobile/ScreenMetrics.h"

bool ScreenMetricsOrientation::isLandscape() const
{
    return ScreenMetrics::instance().isLandscape();
}

void ScreenMetricsOrientation::setLandscape(bool landscape)
{
    ScreenMetrics::instance().setLandscape(landscape);
}
