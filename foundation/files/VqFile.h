#pragma once
#include "foundation/files/IFile.h"

// One operating-system file handle. Paths go through normalizeFilePath, so
// "file://" prefixes and back slashes are accepted. Opens never follow the
// mode bits beyond Read, Write, Update and Create (in that precedence);
// Read, Write and Update never create a file.
//
// write() answers the full length or -1: a short or failed write (a full
// disk, a size limit) is never reported as written.
class VqFile : public IFile {
public:
    VqFile() = default;
    ~VqFile() override;
    VqFile(const VqFile&) = delete;
    VqFile& operator=(const VqFile&) = delete;

    bool open(const QString& path, int mode) override;
    // Opens for update, creating the file when missing. recreate empties it;
    // otherwise an existing file keeps its bytes. Positioned at the start.
    bool openOrCreate(const QString& path, int mode, bool recreate) override;
    // Part of the path after its last "/", while open.
    QString fileName() const override;
    // The path, relative ones joined to the documents folder, while open.
    QString fullPath() const override;
    // Size the file system reports for the path.
    int64_t size() const override;
    int64_t truncate(int64_t length) override;
    int state() const override { return m_state; }
    // Origin 0 start, 1 current, 2 end, anything else means position 0.
    // Answers the new position and stores it in offset.
    int64_t seek(int origin, int64_t& offset) override;
    // Bytes read, 0 at the end of the file, -1 when not open or on error.
    int64_t read(char* buffer, int64_t length) override;
    int64_t write(const char* bytes, int64_t length) override;
    void flush() override {}
    void close() override;
    int64_t offset() const override;

private:
    bool openHandle(const QString& path, int flags);

    int m_state = NeverOpened;
    QString m_path;
    int m_fd = -1;
};
