/*
 * Converts the server list to text and back. The text starts with a version block, followed by one
 * block per server: a line with the server's own values, then a line per item. read() succeeds
 * when the version matches and at least one server block is complete; format() produces the same
 * layout, so the two must change together.
 */
#include "services/usdata/UsResListFile.h"
#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/VqFile.h"
#include "foundation/files/WholeFileWriter.h"
#include "services/usdata/KeyValueLine.h"
#include <QHash>
#include <QStringList>
#include <cstdio>

namespace {

// The next line, decoded and cut at its first CR; false at the end.
bool nextLine(UniformDataHandler& file, QString& line)
{
    QByteArray bytes;
    if (file.readLine(bytes) < 0)
        return false;
    line = QString::fromUtf8(bytes);
    const int cr = line.indexOf(QLatin1Char('\r'));
    if (cr >= 0)
        line.truncate(cr);
    return true;
}

QHash<QString, QString> partsOf(const QString& line)
{
    // If a key occurs twice in a line, the later value replaces the earlier.
    QHash<QString, QString> parts;
    for (const QString& part : line.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString key, value;
        if (splitKeyValueLine(part, key, value))
            parts.insert(key, value);
    }
    return parts;
}

// toInt() gives 0 for missing or unreadable text, so "600" gives 600, while "x", "0" and "-5" all
// end in the fallback.
int32_t cycleOf(const QString& text, int32_t fallback)
{
    const int value = text.toInt();
    return value > 0 ? value : fallback;
}

// A missing or unusable time becomes now, which makes the record count as just updated rather than
// long overdue.
double timeOf(const QString& text, double now)
{
    const double value = text.toDouble();
    return value > 0 ? value : now;
}

QByteArray number(int32_t value)
{
    return QByteArray::number(value).replace(',', "");
}

QByteArray timeText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return QByteArray(text).replace(',', "");
}

} // namespace

bool UsResListFile::read(const QString& path, UsServerList& out, double now)
{
    UniformDataHandler file;
    if (!file.open(path, VqFile::Read))
        return false;
    QString line;
    bool begun = false;
    bool ended = false;
    QHash<QString, QString> versionValues;
    while (nextLine(file, line)) {
        if (!begun) {
            begun = line.contains(QLatin1String("[VersionBegin]"));
            continue;
        }
        if (line.contains(QLatin1String("[VersionEnd]"))) {
            ended = true;
            break;
        }
        QString key, value;
        if (splitKeyValueLine(line, key, value))
            versionValues.insert(key, value);
    }
    // Checked before out is touched: a file with another version, or with no end mark on its
    // version block, is rejected whole.
    if (!ended || versionValues.value(QStringLiteral("ver")) != QLatin1String(version))
        return false;

    // Stays false until a complete server block is stored, so a valid header without servers makes
    // read() fail.
    bool any = false;
    for (;;) {
        bool inBlock = false;
        while (nextLine(file, line)) {
            if (line.contains(QLatin1String("[ServerResBegin]"))) {
                inBlock = true;
                break;
            }
        }
        if (!inBlock)
            return any;
        auto entry = std::make_unique<UsServerRes>(0, QString(), now);
        bool closed = false;
        while (nextLine(file, line)) {
            if (line.contains(QLatin1String("[ServerResEnd]"))) {
                closed = true;
                break;
            }
            // Empty parts are not counted, but "info=" is a part, so an item line with an empty
            // info still has its four and is kept.
            if (line.split(QLatin1Char(';'), Qt::SkipEmptyParts).size() < 4)
                continue;
            const QHash<QString, QString> parts = partsOf(line);
            // The type key marks the server line; any other line that gets here is taken as an
            // item. The count written by format() is not read back, since the end mark closes the
            // block.
            if (parts.contains(QStringLiteral("type"))) {
                entry->type = parts.value(QStringLiteral("type")).toInt() != 0 ? 1 : 0;
                const QString url = parts.value(QStringLiteral("url"));
                if (!url.isEmpty())
                    entry->url = url;
                entry->cycle = cycleOf(parts.value(QStringLiteral("cyc")), UsServerRes::defaultCycle);
                entry->lastUpdate = timeOf(parts.value(QStringLiteral("ltt")), now);
                const QString upload = parts.value(QStringLiteral("upload"));
                if (!upload.isEmpty())
                    entry->uploadSpec = upload;
            } else {
                entry->items.push_back(std::make_unique<UsResItem>(parts.value(QStringLiteral("item")),
                    parts.value(QStringLiteral("info")), cycleOf(parts.value(QStringLiteral("cyc")), UsResItem::defaultCycle),
                    timeOf(parts.value(QStringLiteral("ltt")), now)));
            }
        }
        if (!closed)
            return any; // a block cut short by the end of the file is dropped
        out.push_back(std::move(entry));
        any = true;
    }
}

// Names, urls and infos are written without escaping, so they must hold no semicolon or line
// break, or read() would split them.
QByteArray UsResListFile::format(const UsServerList& list)
{
    QByteArray out = "[VersionBegin]\nver=";
    out += version;
    out += "\n[VersionEnd]\n";
    for (const auto& entry : list) {
        out += "[ServerResBegin]\n";
        out += "type=" + number(entry->type) + ";url=" + entry->url.toUtf8() + ";cyc=" + number(entry->cycle)
            + ";ltt=" + timeText(entry->lastUpdate) + ";upload=" + entry->uploadSpec.toUtf8()
            + ";count=" + number(int32_t(entry->items.size())) + "\n";
        for (const auto& item : entry->items) {
            out += "item=" + item->name.toUtf8() + ";info=" + item->info.toUtf8() + ";cyc=" + number(item->cycle)
                + ";ltt=" + timeText(item->lastUpdate) + "\n";
        }
        out += "[ServerResEnd]\n";
    }
    return out;
}

bool UsResListFile::write(const QString& path, const UsServerList& list)
{
    return writeWholeFile(path, format(list));
}
