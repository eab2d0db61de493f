#pragma once
#include "services/stats/StatsData.h"
#include <QByteArray>
#include <QString>

// The statistics data file: CR LF lines between "[StatsDataBegin]" and
// "[StatsDataEnd]" (the time of the last upload, "custom", one "url" line per
// host, "Loading=" lines, "KeyProxy", "KeyMenu", "KeyFunState", "KeyExtStats").
class StatsDataFile {
public:
    // The file's text for the tables (summaries of loadingStats as they are).
    static QByteArray format(const StatsData& data);
    // Parses a file's bytes into data; false without a complete block or
    // when neither the time line nor a url line was read. On false, data
    // keeps what the readers put into it.
    static bool parse(const QByteArray& bytes, StatsData& data);
    // The summary of one loading key from its eight counters.
    static QString loadingSummary(const StatsData& data, const QString& key);

    static bool save(const QString& path, const StatsData& data);
    static bool load(const QString& path, StatsData& data);
};
