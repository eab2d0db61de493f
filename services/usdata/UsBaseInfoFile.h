#pragma once
#include "services/usdata/UsBaseInfo.h"
#include <QByteArray>
#include <QHash>
#include <QString>

// "usbaseinfo.ini": the identity block between "[UsBaseInfoBegin]" and
// "[UsBaseInfoEnd]", one key=value line each, LF line ends (CR LF read too).
class UsBaseInfoFile {
public:
    // The key/value lines of the block, a later key replacing an earlier one.
    // False (values untouched) when the file is missing, empty, unreadable or
    // has no end marker.
    static bool read(const QString& path, QHash<QString, QString>& values);
    // The file's bytes for the block.
    static QByteArray format(const UsBaseInfo& info);
    // Writes the file whole; false (the old file kept) on failure.
    static bool write(const QString& path, const UsBaseInfo& info);
};
