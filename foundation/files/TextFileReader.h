#pragma once
#include "foundation/files/VqFile.h"

#include <QString>
#include <vector>

// Reads a text file front to back in lines, through a 2048-byte buffer. Lines
// keep their "\n"; a last line without one is delivered too.
class TextFileReader {
public:
    static constexpr int kBufferSize = 2048;

    explicit TextFileReader(const QString& path);
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // Opens for reading; a missing file fails. The flag has no effect.
    bool open(int flag = 0);
    // Copies the next line, "\n" included, into buffer and answers its byte
    // count; -1 at the end of the file, 0 without a buffer. A line longer than
    // length comes in pieces: every piece but the last has truncated set (as
    // has a piece that exactly fills length before any "\n").
    int readLine(char* buffer, int length, bool& truncated);
    // The next whole line as text, "\n" included, and its byte count; -1 at
    // the end of the file. A byte-order mark is dropped at the start of the
    // file only; a character split across pieces is kept.
    int readTextLine(QString& out);
    // Raw bytes straight from the file, past the line buffer.
    int64_t read(char* buffer, int64_t length) { return m_file.read(buffer, length); }
    int64_t size() const { return m_file.size(); }
    void close() { m_file.close(); }

private:
    QString m_path;
    VqFile m_file;
    std::vector<char> m_buffer;
    int m_count = 0;
    bool m_atFileStart = true;
};
