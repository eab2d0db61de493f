#pragma once
#include <QString>
#include <cstdint>

// Operations on whole files and folders. Every path is normalised first
// (normalizeFilePath); every operation answers false on any failure.
// Removal never follows symbolic links: a link is removed, not its target.
class VqFileUtil {
public:
    static VqFileUtil& instance();
    virtual ~VqFileUtil() = default;

    // Move or copy a file or folder; fail when the target exists.
    virtual bool move(const QString& from, const QString& to);
    // Removes a file, or a folder with everything in it.
    virtual bool remove(const QString& path);
    // recursive false removes nothing and answers false.
    virtual bool removeDirectory(const QString& path, bool recursive);
    virtual bool createDirectory(const QString& path, bool withIntermediates);
    // Both answer true when anything, file or folder, is at the path.
    virtual bool fileExists(const QString& path);
    virtual bool directoryExists(const QString& path);
    virtual bool copy(const QString& from, const QString& to);
    // Seconds since 1970.
    virtual bool modificationTime(const QString& path, int64_t& seconds);
    virtual bool fileSize(const QString& path, int64_t& bytes);

protected:
    VqFileUtil() = default;
};

// Free forms used throughout the system.
bool moveFile(const QString& from, const QString& to);
bool copyFile(const QString& from, const QString& to);
bool removeFile(const QString& path);
bool fileExists(const QString& path);
// A regular file (or a link to one) at the path; a folder answers false.
bool isExistingFile(const QString& path);
bool directoryExists(const QString& path);
// Creates the folder with its missing parents.
bool createDirectory(const QString& path);
// False for an empty path; else VqFileUtil::removeDirectory.
bool removeDirectory(const QString& path, bool recursive);
// A folder with everything in it: "/" is appended when missing, then
// removeDirectory with the flag; false for an empty path.
bool removeFileNormalized(const QString& path, bool recursive);
// Removes everything beneath the folder; the folder itself stays. Failures
// are ignored.
void removeDirectoryContents(const QString& path);
