#pragma once
#include "foundation/files/VqFile.h"
#include "foundation/files/WholeFileWriter.h"

#include <QString>
#include <memory>

// Writes a text file front to back in lines ended by "\n". Opened with
// recreate (as every caller does) the file is written whole: the lines go to a
// temporary file that close() renames into place, so a failed write keeps the
// old file; a writer destroyed (or opened again) without close() leaves the
// old file too. Without recreate the existing file is overwritten from its start.
class TextFileWriter {
public:
    explicit TextFileWriter(const QString& path);
    ~TextFileWriter();  // gives up what close() has not committed
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    // The two flags have no effect.
    bool open(int flag1, int flag2, bool recreate);
    // Each answers the bytes written (the "\n" counted) or -1 when any byte
    // could not be written.
    int64_t write(const char* bytes, int64_t length);
    int64_t writeLine(const char* bytes, int64_t length);
    // A null or empty string writes nothing, not even "\n", and answers 0.
    int64_t writeStringLine(const QString& text);
    // False when anything written since open failed or the file could not be
    // put in place.
    bool close();

private:
    QString m_path;
    VqFile m_file;
    std::unique_ptr<WholeFileWriter> m_whole;
    bool m_failed = false;
};
