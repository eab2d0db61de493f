#pragma once
#include <QString>

// One visited page of the history store.
struct HistoryRecord {
    double time = 0;     // last visit, seconds since 1970 UTC
    QString name;        // page title
    QString url;         // address exactly as given
    int timeType = 0;    // day class: 0 today, 1 yesterday, 2 earlier
    int count = 1;       // visits

    // Sets timeType from time against now, in days of a fixed UTC+8 zone.
    // A time past the current day leaves timeType as it is.
    void classify(double now);
};

// The day class of a visit at `time` seen at `now` (0, 1 or 2), or -1 for a
// time past the current day.
int historyDayClass(double time, double now);
