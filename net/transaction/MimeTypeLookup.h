#pragma once
#include <QString>

// The MIME type a file's extension names: the system's own table first
// (MimeTypeTable), then the MIME database.
// The database is asked once per extension (its glob matching costs tens of
// microseconds a call); the answers are kept for the process. Any thread.
class MimeTypeLookup {
public:
    // The type for an extension (without the dot); a null string when the
    // database knows none. The extension is matched as written: a few globs
    // tell case apart ("C" and "c").
    static QString forExtension(const QString& extension);
    // The type for the extension of a path's last component; a null string
    // when it has none or the database knows none.
    static QString forPath(const QString& path);
    // The extension forPath looks up: the text after the last "." of the last
    // component; null when there is no dot or nothing follows it.
    static QString extensionOf(const QString& path);
};
