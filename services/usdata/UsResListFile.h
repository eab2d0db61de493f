#pragma once
#include "services/usdata/UsServerRes.h"
#include <QByteArray>
#include <QString>

// "usreslist.ini": a version block ("ver" = "8.0.0.1") and one block per
// server entry: "type=..;url=..;cyc=..;ltt=..;upload=..;count=.." and one
// "item=..;info=..;cyc=..;ltt=.." line per resource, LF line ends.
class UsResListFile {
public:
    static constexpr const char* version = "8.0.0.1";

    // Appends the entries of every complete block to out; true when at least
    // one was read. now stands for times that are missing or not above 0.
    static bool read(const QString& path, UsServerList& out, double now);
    static QByteArray format(const UsServerList& list);
    // Writes the file whole; false (the old file kept) on failure.
    static bool write(const QString& path, const UsServerList& list);
};
