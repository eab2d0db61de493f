#pragma once
#include <QString>

// One key=value line of the user-data and server-address files: split at the
// first "=" when that is not the first character, key and value trimmed of
// white space. False (outputs untouched) for any other line.
bool splitKeyValueLine(const QString& line, QString& key, QString& value);
