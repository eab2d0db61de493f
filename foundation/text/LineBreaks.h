#pragma once
#include <QString>

// True when the text holds a CR or an LF: in the line-based data files and
// header blocks a line break inside a value would split its record.
inline bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}
