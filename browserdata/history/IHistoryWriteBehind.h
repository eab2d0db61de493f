#pragma once
#include <QByteArray>
#include <QString>

// Takes the history's whole-file writes off the calling thread: a visit
// recorded at a load's end then does not wait for the disk. Writes of one
// file land in the order given.
class IHistoryWriteBehind {
public:
    virtual ~IHistoryWriteBehind() = default;
    // Replaces the file with the bytes, later.
    virtual void write(const QString& path, QByteArray bytes) = 0;
    // Returns once the file's writes given so far are on disk.
    virtual void settle(const QString& path) = 0;
};
