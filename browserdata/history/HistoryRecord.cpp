#include "browserdata/history/HistoryRecord.h"

#include <cmath>

namespace {
// Days are counted in the local time of a fixed UTC+8 zone.
constexpr double kZoneOffset = 8 * 3600;
constexpr double kDay = 86400;
}

int historyDayClass(double time, double now)
{
    const double d = std::ceil((now + kZoneOffset) / kDay);
    const double a = (time + kZoneOffset) / kDay;
    if (a > d)
        return -1;
    if (a > d - 1)
        return 0;
    if (a > d - 2)
        return 1;
    return 2;
}

void HistoryRecord::classify(double now)
{
    const int dayClass = historyDayClass(time, now);
    if (dayClass >= 0)
        timeType = dayClass;
}
