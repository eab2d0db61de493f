#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// Reads a whole data file through the foundation's file object, in pieces of
// 4096 bytes. False (out untouched) when it is missing, unreadable, empty or
// larger than maxBytes.
bool readDataFile(const QString& path, QByteArray& out, int64_t maxBytes);
