#pragma once
#include <QByteArray>
#include <QString>

// Text kept in the line-based data files of the browser's stores. The files
// have no escaping, so a line break inside a value would split its record.

// True when the text holds a CR or an LF.
bool hasLineBreak(const QString& text);
// The text with every CR and LF turned into a space.
QString withoutLineBreaks(const QString& text);
// A line as read from a CR LF file: its UTF-8 text without a final CR.
QString decodeStoredLine(const QByteArray& line);
