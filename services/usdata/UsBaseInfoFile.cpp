/*
 * Reads and writes the identity block as text. format() builds the whole block and write() passes
 * it to the whole-file writer, while read() returns the raw texts and leaves number parsing and
 * value checks to its caller.
 */
#include "services/usdata/UsBaseInfoFile.h"
#include "foundation/files/WholeFileWriter.h"
#include "services/usdata/DataFileIO.h"
#include "services/usdata/KeyValueLine.h"
#include <QStringList>

bool UsBaseInfoFile::read(const QString& path, QHash<QString, QString>& values)
{
    QByteArray bytes;
    if (!readDataFile(path, bytes, 1024 * 1024))
        return false;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Collected aside, so that a file cut off before its end marker changes nothing for the
    // caller.
    QHash<QString, QString> found;
    bool begun = false;
    for (QString line : lines) {
        const int cr = line.indexOf(QLatin1Char('\r'));
        if (cr >= 0)
            line.truncate(cr);
        // Lines up to and including the begin marker are skipped.
        if (!begun) {
            begun = line.contains(QLatin1String("[UsBaseInfoBegin]"));
            continue;
        }
        if (line.contains(QLatin1String("[UsBaseInfoEnd]"))) {
            values = found;
            return true;
        }
        QString key, value;
        if (splitKeyValueLine(line, key, value))
            found.insert(key, value);
    }
    return false;
}

QByteArray UsBaseInfoFile::format(const UsBaseInfo& info)
{
    QByteArray out;
    // Nothing is escaped here: a line break inside a value would start a new line. UsDataModel's
    // text setters refuse such values.
    const auto line = [&out](const char* key, const QString& value) {
        out += key;
        out += '=';
        out += value.toUtf8();
        out += '\n';
    };
    out += "[UsBaseInfoBegin]\n";
    line("sn", info.sn);
    line("sn2", info.sn2);
    line("dn", info.dn);
    line("extParam", info.extParam);
    line("cpParam", info.cpParam);
    line("stFlag", QString::number(info.stFlag));
    line("urlCmdMethod", info.urlCmdMethod);
    line("urlCmdParam1", info.urlCmdParam1);
    line("urlCmdUploadUrl", info.urlCmdUploadUrl);
    line("flCloseFlag", info.flCloseFlag ? QStringLiteral("1") : QStringLiteral("0"));
    // Values below 1800 are not kept: 1799 is written as 0, 1800 as itself.
    line("flInternal", QString::number(info.flInternal >= 1800 ? info.flInternal : 0));
    line("statsSwitch", info.statsSwitch ? QStringLiteral("1") : QStringLiteral("0"));
    out += "[UsBaseInfoEnd]\n";
    return out;
}

bool UsBaseInfoFile::write(const QString& path, const UsBaseInfo& info)
{
    return writeWholeFile(path, format(info));
}
