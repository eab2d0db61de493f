/*
 * Answers an extension's MIME type by a linear scan over a constant table, which needs no lock
 * because nothing writes to it. MimeTypeLookup asks here first and goes on to its cache and the
 * MIME database only on a null string.
 */
#include "net/transaction/MimeTypeTable.h"

namespace {

struct Row {
    const char* extension;
    const char* type;
};

// Extensions must be written in lower case: only the argument is lowered before the comparison, so
// an upper-case row would never match.
const Row rows[] = {
    { "bmp", "image/bmp" },
    { "css", "text/css" },
    { "gif", "image/gif" },
    { "html", "text/html" },
    { "htm", "text/html" },
    { "shtml", "text/html" },
    { "ico", "image/x-icon" },
    { "jpeg", "image/jpeg" },
    { "jpg", "image/jpeg" },
    { "js", "application/x-javascript" },
    { "mng", "video/x-mng" },
    { "pbm", "image/x-portable-bitmap" },
    { "pgm", "image/x-portable-graymap" },
    { "pdf", "application/pdf" },
    { "png", "image/png" },
    { "ppm", "image/x-portable-pixmap" },
    { "rss", "application/rss+xml" },
    { "svg", "image/svg+xml" },
    { "text", "text/plain" },
    { "tif", "image/tiff" },
    { "tiff", "image/tiff" },
    { "txt", "text/plain" },
    { "xbm", "image/x-xbitmap" },
    { "xml", "text/xml" },
    { "xpm", "image/x-xpm" },
    { "xsl", "text/xsl" },
    { "xhtml", "application/xhtml+xml" },
    { "wml", "text/vnd.wap.wml" },
    { "wmlc", "application/vnd.wap.wmlc" },
    { "jsp", "text/html" },
    { "php", "text/html" },
    { "asp", "text/html" },
    { "aspx", "text/html" },
    { "vqs", "video/vqs" },
    { "webp", "image/webp" },
    { "vqt", "application/octet-stream" },
};

} // namespace

QString MimeTypeTable::typeForExtension(const QString& extension)
{
    // "JPG" becomes "jpg" and gives image/jpeg.
    const QString lower = extension.toLower();
    for (const Row& row : rows) {
        if (lower == QLatin1String(row.extension))
            return QString::fromLatin1(row.type);
    }
    return QString();
}
