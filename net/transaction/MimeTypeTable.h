#pragma once
#include <QString>

// The system's own table of file extensions and MIME types, asked before the
// MIME database. The extension is lower-cased and compared exactly; the first
// equal row wins. A null string when no row has it.
namespace MimeTypeTable {
QString typeForExtension(const QString& extension);
}
