#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// Writes a data file whole: the bytes go to a temporary file beside the target
// ("<name>.tmp-XXXXXX" in the same folder), are flushed to disk, and the
// temporary file is renamed over the target. Until commit() succeeds the old
// file stays untouched; a failed or abandoned write removes the temporary
// file and keeps the old one. Every "rewritten whole" save goes through here.
//
//   WholeFileWriter out(path);
//   if (!out.open()) return false;
//   out.write(a.constData(), a.size()); out.write(...);
//   return out.commit();     // false when any write or the rename failed
class WholeFileWriter {
public:
    explicit WholeFileWriter(const QString& path);
    ~WholeFileWriter();  // abandons an uncommitted write
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // Creates the temporary file; the target's folder must exist.
    bool open();
    // Appends bytes; false (and the whole write fails) on a short write.
    bool write(const char* bytes, int64_t length);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Flushes and renames into place; false when anything failed.
    bool commit();
    void abandon();

private:
    QString m_path;
    QByteArray m_tempPath;
    int m_fd = -1;
    bool m_failed = false;
};

// Removes the temporary files that saves cut short by a kill left anywhere
// under the folder ("<name>.tmp-" and six letters or digits, regular files
// only; links are not followed). Answers how many were removed.
int sweepInterruptedSaves(const QString& folder);

// One-call form: the file afterwards holds exactly bytes, or is unchanged
// and the answer is false.
bool writeWholeFile(const QString& path, const QByteArray& bytes);
