/*
 * Cuts a line at its first equals sign, so the value may contain further ones.
 */
#include "services/usdata/KeyValueLine.h"

bool splitKeyValueLine(const QString& line, QString& key, QString& value)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    return true;
}
