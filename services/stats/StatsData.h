#pragma once
#include <QHash>
#include <QString>

// The counted tables of the statistics service, as the data file holds them.
using StatsTable = QHash<QString, int32_t>;

struct StatsData {
    double lastUploadTime = 0;
    StatsTable menuStats;
    StatsTable funStateStats;
    StatsTable visitedHosts;
    StatsTable customStats;
    StatsTable extStats;
    // Key: a loading key followed by one of the eight counter names.
    StatsTable loadingCounters;
    // Loading key to its summary ("Count:..;t0:..", rebuilt before saving).
    QHash<QString, QString> loadingStats;
    StatsTable proxyStats;

    static const char* const counterNames[8];
    bool isEmpty() const;
    void clear();
};
