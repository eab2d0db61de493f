#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

struct FileSystemInfo {
    QString rootPath;
    int32_t kind = 0;       // 0 after a successful query; callers preset 2
    uint64_t totalBytes = 0;
    uint64_t freeBytes = 0;
};

// Questions about the storage volume and directory listings.
class AppInfoUtil {
public:
    static AppInfoUtil& instance();
    virtual ~AppInfoUtil() = default;

    // The documents folder under the data root, ending with "/".
    QString documentsPath() const;
    // Sizes of the file system holding the data root. On failure answers
    // false and leaves the record as it was.
    bool fileSystemInfo(FileSystemInfo& info) const;
    // Names (not paths) of the entries directly inside path, in listing
    // order, unsorted. False when the folder cannot be listed.
    bool listDirectoryEntries(const QString& path, QStringList& folders, QStringList& files) const;
    bool listSubdirectories(const QString& path, QStringList& folders) const;
    bool alwaysFalse(const QString&) const { return false; }

private:
    AppInfoUtil() = default;
};

bool fileSystemInfo(FileSystemInfo& info);
// The free-space record of the volume holding path (empty: the storage root).
// The caller presets kind 2; a successful query sets it to 0 and fills the
// root, total and free bytes. Answers whether the query succeeded.
bool freeDiskSpace(FileSystemInfo& info, const QString& path);
// Tests stand in for a full or missing volume; null restores statvfs.
void setFreeDiskSpaceProbe(std::function<bool(FileSystemInfo&, const QString&)> probe);
// The names of the folder's sub-folders and files ("." and ".." left out).
bool listDirectoryFiltered(const QString& path, QStringList& folders, QStringList& files);
bool listDirectoryEntries(const QString& path, QStringList& folders, QStringList& files);
bool listSubdirectories(const QString& path, QStringList& folders);
bool alwaysFalse(const QString& path);
