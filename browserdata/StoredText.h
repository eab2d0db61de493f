#pragma once
#include <QByteArray>
#include <QString>
#include "foundation/text/LineBreaks.h"

// Text kept in the line-based data files of the browser's stores. The files
// have no escaping, so a line break inside a value would split its record.

// The text with every CR and LF turned into a space.
QString withoutLineBreaks(const QString& text);
// A line as read from a CR LF file: its UTF-8 text without a final CR.
QString decodeStoredLine(const QByteArray& line);
