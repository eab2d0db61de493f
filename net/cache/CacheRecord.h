#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class DiskCacheRW;

// The framed little-endian records of the cache index files: a record starts
// and ends with its own total length L; strings are a 32-bit byte count and
// ISO 8859-1 bytes (units above U+00FF written as "?"), a null string has
// length 0 and reads back as null.
class CacheRecordWriter {
public:
    CacheRecordWriter();
    void putU32(uint32_t value);
    void putF64(double value);
    void putByte(uint8_t value);
    void putString(const QString& text);
    // The record with both length fields filled in.
    QByteArray finish();

private:
    QByteArray m_bytes;
};

class CacheRecordReader {
public:
    // Over one whole record of length bytes; the leading L is skipped.
    CacheRecordReader(const char* record, uint32_t length);
    // Each answers false when the field would run past the trailing L or a
    // string is longer than the record.
    bool getU32(uint32_t& value);
    bool getF64(double& value);
    bool getByte(uint8_t& value);
    bool getString(QString& text);
    // The cursor stands on the trailing L.
    bool atEnd() const { return m_pos == m_length - 4; }

private:
    bool has(uint32_t bytes) const { return m_pos + uint64_t(bytes) <= uint64_t(m_length) - 4; }

    const char* m_record;
    uint32_t m_length;
    uint32_t m_pos = 4;
};

// How a chunked read of an index file ended.
enum class RecordFileRead {
    Missing,  // nothing could be read
    Complete, // every record was whole
    Damaged,  // a corrupt, over-long or cut record ended the reading
};

// Reads an index file in 3072-byte chunks and hands each whole record to
// accept, which answers false when the record's fields are corrupt. Records
// read before any damage stay accepted.
RecordFileRead readRecordFile(DiskCacheRW& rw, const QString& path, uint32_t minimumLength,
    const std::function<bool(const char* record, uint32_t length)>& accept);
// Replaces the file with the records; one longer than 3072 bytes is left out.
bool writeRecordFile(DiskCacheRW& rw, const QString& path, const std::vector<QByteArray>& records);

constexpr int kRecordChunkSize = 3072;
