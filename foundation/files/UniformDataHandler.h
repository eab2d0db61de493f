#pragma once
#include "foundation/files/VqFile.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// The file object that the system's own data files are read through: one
// VqFile, an open rule with creation when asked, raw reads and writes, and a
// line reader. It moves bytes only; callers decode their own text.
//
// A file that is rewritten whole is written through WholeFileWriter instead,
// so that a failed save keeps the old file.
class UniformDataHandler {
public:
    UniformDataHandler();
    virtual ~UniformDataHandler();
    UniformDataHandler(const UniformDataHandler&) = delete;
    UniformDataHandler& operator=(const UniformDataHandler&) = delete;

    // What open does with the file that is there, or is not.
    enum class OpenRule {
        ExistingOnly,    // an existing file opens with mode; a missing one fails
        CreateIfMissing, // as ExistingOnly, but a missing one is created empty, for update
        Recreate,        // a new empty file, opened for update
    };
    // mode takes the VqFile flags.
    bool open(const QString& path, int mode, OpenRule rule = OpenRule::ExistingOnly);
    void close();

    int64_t read(char* buffer, int64_t length);
    // The full length, or -1 on a short or failed write.
    int64_t write(const char* bytes, int64_t length);
    int64_t size() const;
    void truncate(int64_t length);
    bool seek(int origin, int64_t offset);

    // Reads the next line into line, without its "\n" ("\r" stays), and
    // answers its length: 0 for an empty line, -1 at the end of the file
    // (line is then empty). A last line without "\n" is delivered; a line
    // of any length comes back whole, line grows to hold it.
    int readLine(QByteArray& line);

private:
    void resetLineState();

    std::unique_ptr<VqFile> m_file;
    std::vector<char> m_readBuffer;
    int m_readCount = 0;
    int m_cursor = 0;
    bool m_refill = true;
    bool m_atEnd = false;
};
