/*
 * Turns the statistics tables into text and back. format() writes one line per table, host or
 * loading key; parse() first collects the lines between the two markers, then hands each to a
 * reader chosen by its prefix. The two must agree on positions, because the time is read only from
 * the first line and "custom" only from the second. Loading summaries are written as they stand,
 * so the caller brings them up to date with loadingSummary() before format().
 */
#include "services/stats/StatsDataFile.h"

#include "foundation/files/WholeFileWriter.h"
#include "services/usdata/DataFileIO.h"
#include <QStringList>

// The order is part of the file format: loadingSummary() writes the counters in it and
// readLoadingLine() reads them back by position.
const char* const StatsData::counterNames[8] = { "Counter", "t0", "t1", "t2", "t3", "t1datalen", "t2datalen", "t3datalen" };

bool StatsData::isEmpty() const
{
    return menuStats.isEmpty() && funStateStats.isEmpty() && visitedHosts.isEmpty() && customStats.isEmpty()
        && extStats.isEmpty() && loadingCounters.isEmpty() && loadingStats.isEmpty() && proxyStats.isEmpty();
}

// The upload time is no counter and stays; a caller that wants a new period sets it separately.
void StatsData::clear()
{
    menuStats.clear();
    funStateStats.clear();
    visitedHosts.clear();
    customStats.clear();
    extStats.clear();
    loadingCounters.clear();
    loadingStats.clear();
    proxyStats.clear();
}

namespace {

constexpr int64_t kMaxFileBytes = 4 * 1024 * 1024;

QString counterLine(const char* name, const StatsTable& table)
{
    QString line = QString::fromLatin1(name) + QLatin1Char('=');
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        line += it.key() + QLatin1Char(':') + QString::number(it.value()) + QLatin1Char(';');
    return line;
}

// "name=a:1;b:2;": counts added to the table; false without a usable "=".
bool readCounterLine(const QString& line, StatsTable& table)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    for (const QString& item : line.mid(eq + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // An item without a colon or without a name is passed over. A count that is no number
        // reads as 0 but still makes an entry.
        const int colon = item.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        const QString name = item.left(colon).trimmed();
        const int count = item.mid(colon + 1).trimmed().toInt();
        // Adding, not replacing: "a:1;a:2;" gives 3, and counts already in the table are kept.
        table[name] += count;
    }
    return true;
}

void readLoadingLine(const QString& line, StatsData& data)
{
    // The 8 characters of "Loading=" are dropped, which leaves the key and eight counters, so
    // anything but nine items is refused.
    const QStringList items = line.mid(8).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (items.size() != 9 || !items[0].startsWith(QLatin1String("loadstats")))
        return;
    const QString& key = items[0];
    // The key serves as its own value for now; the real summary is made from the counters before
    // the next save.
    data.loadingStats.insert(key, key);
    // Lengths of the labels in front of the numbers: "Count:" is 6, "t0:" is 3 and "t1datalen:" is
    // 10, so "Count:12" is cut to "12".
    const int cut[8] = { 6, 3, 3, 3, 3, 10, 10, 10 };
    for (int i = 0; i < 8; ++i)
        data.loadingCounters.insert(key + QLatin1String(StatsData::counterNames[i]), items[i + 1].mid(cut[i]).toInt());
}

// "url=host;cnt=3": true when both were found.
bool readHostLine(const QString& line, StatsData& data)
{
    QString host;
    QString count;
    for (const QString& item : line.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString name = item.left(eq).trimmed();
        const QString value = item.mid(eq + 1).trimmed();
        if (name == QLatin1String("url") && !value.isEmpty())
            host = value;
        else if (name == QLatin1String("cnt") && !value.isEmpty())
            count = value;
    }
    if (host.isEmpty() || count.isEmpty())
        return false;
    // A second line for the same host replaces the first, unlike the counter lines, which add up.
    data.visitedHosts.insert(host, count.toInt());
    return true;
}

} // namespace

QString StatsDataFile::loadingSummary(const StatsData& data, const QString& key)
{
    // A counter that was never set reads as 0, so the summary has all eight fields, as the reader
    // demands. The first is labelled "Count" in the file but stored under "Counter".
    const auto counter = [&](int i) { return QString::number(data.loadingCounters.value(key + QLatin1String(StatsData::counterNames[i]))); };
    QString summary = QStringLiteral("Count:") + counter(0);
    for (int i = 1; i < 8; ++i)
        summary += QLatin1Char(';') + QLatin1String(StatsData::counterNames[i]) + QLatin1Char(':') + counter(i);
    return summary;
}

QByteArray StatsDataFile::format(const StatsData& data)
{
    QStringList lines;
    lines << QStringLiteral("[StatsDataBegin]");
    // Fractions of a second are cut off: 1234.7 is written as 1234.
    lines << QStringLiteral("lastStatsUploadTime=") + QString::number(qint64(data.lastUploadTime));
    if (!data.customStats.isEmpty())
        lines << counterLine("custom", data.customStats);
    for (auto it = data.visitedHosts.constBegin(); it != data.visitedHosts.constEnd(); ++it)
        lines << QStringLiteral("url=") + it.key() + QStringLiteral(";cnt=") + QString::number(it.value());
    for (auto it = data.loadingStats.constBegin(); it != data.loadingStats.constEnd(); ++it)
        lines << QStringLiteral("Loading=") + it.key() + QLatin1Char(';') + it.value();
    if (!data.proxyStats.isEmpty())
        lines << counterLine("KeyProxy", data.proxyStats);
    if (!data.menuStats.isEmpty())
        lines << counterLine("KeyMenu", data.menuStats);
    if (!data.funStateStats.isEmpty())
        lines << counterLine("KeyFunState", data.funStateStats);
    if (!data.extStats.isEmpty())
        lines << counterLine("KeyExtStats", data.extStats);
    lines << QStringLiteral("[StatsDataEnd]");
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

bool StatsDataFile::parse(const QByteArray& bytes, StatsData& data)
{
    QStringList block;
    bool begun = false;
    bool ended = false;
    for (const QString& line : QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (!begun) {
            begun = line.contains(QLatin1String("[StatsDataBegin]"));
            continue;
        }
        if (line.contains(QLatin1String("[StatsDataEnd]"))) {
            ended = true;
            break;
        }
        block << line;
    }
    // A file cut off before its end marker is refused here, before any table has been touched.
    if (!ended)
        return false;
    bool read = false;
    for (int i = 0; i < block.size(); ++i) {
        const QString& line = block[i];
        // The first line is taken for the time line whatever it holds; a host or a table placed
        // there is not read.
        if (i == 0) {
            const int eq = line.indexOf(QLatin1Char('='));
            if (eq >= 0 && line.left(eq).trimmed() == QLatin1String("lastStatsUploadTime")) {
                const QString value = line.mid(eq + 1).trimmed();
                if (!value.isEmpty()) {
                    data.lastUploadTime = value.toDouble();
                    read = true;
                }
            }
            continue;
        }
        // Without custom counts the second line is already another kind and falls through to the
        // checks below.
        if (i == 1 && line.startsWith(QLatin1String("custom")) && readCounterLine(line, data.customStats))
            continue;
        if (line.startsWith(QLatin1String("Loading"))) {
            readLoadingLine(line, data);
            continue;
        }
        if (line.startsWith(QLatin1String("KeyProxy")) && readCounterLine(line, data.proxyStats))
            continue;
        if (line.startsWith(QLatin1String("KeyMenu")) && readCounterLine(line, data.menuStats))
            continue;
        if (line.startsWith(QLatin1String("KeyFunState")) && readCounterLine(line, data.funStateStats))
            continue;
        if (line.startsWith(QLatin1String("KeyExtStats")) && readCounterLine(line, data.extStats))
            continue;
        // Lines no reader accepted end here too and are dropped when they hold no host and count.
        // The |= still calls the reader once read is true, so later hosts are not missed.
        read |= readHostLine(line, data);
    }
    return read;
}

bool StatsDataFile::save(const QString& path, const StatsData& data)
{
    return !path.isEmpty() && writeWholeFile(path, format(data));
}

bool StatsDataFile::load(const QString& path, StatsData& data)
{
    QByteArray bytes;
    if (path.isEmpty() || !readDataFile(path, bytes, kMaxFileBytes) || bytes.isEmpty())
        return false;
    return parse(bytes, data);
}
