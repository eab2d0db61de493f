/*
 * Packs fields into little-endian records that carry their full length at both ends, and moves
 * files of such records through a buffer of fixed size. The writer reserves the leading length,
 * appends fields and completes both lengths in finish(); the reader must take the fields in the
 * order they were put.
 */
#include "net/cache/CacheRecord.h"

#include "net/cache/DiskCacheRW.h"

#include <QtEndian>
#include <cstring>

namespace {
uint32_t loadU32(const char* bytes)
{
    return qFromLittleEndian<uint32_t>(reinterpret_cast<const uchar*>(bytes));
}
} // namespace

// Holds the place of the leading length, which finish() overwrites.
CacheRecordWriter::CacheRecordWriter()
{
    putU32(0);
}

void CacheRecordWriter::putU32(uint32_t value)
{
    char bytes[4];
    qToLittleEndian(value, reinterpret_cast<uchar*>(bytes));
    m_bytes.append(bytes, 4);
}

void CacheRecordWriter::putF64(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    char bytes[8];
    qToLittleEndian(bits, reinterpret_cast<uchar*>(bytes));
    m_bytes.append(bytes, 8);
}

void CacheRecordWriter::putByte(uint8_t value)
{
    m_bytes.append(char(value));
}

// Stores a byte count and then one byte per UTF-16 unit. Units above 0xFF become '?', so such text
// does not come back as it was.
void CacheRecordWriter::putString(const QString& text)
{
    QByteArray latin(text.size(), '?');
    for (int i = 0; i < text.size(); ++i) {
        const ushort unit = text.at(i).unicode();
        if (unit <= 0xFF)
            latin[i] = char(unit);
    }
    putU32(uint32_t(latin.size()));
    m_bytes.append(latin);
}

// The length counts both length fields: a record without fields is 4 + 4 = 8 bytes. The work is
// done on a copy, so m_bytes keeps its placeholder.
QByteArray CacheRecordWriter::finish()
{
    QByteArray record = m_bytes;
    const uint32_t length = uint32_t(record.size()) + 4;
    qToLittleEndian(length, reinterpret_cast<uchar*>(record.data()));
    char tail[4];
    qToLittleEndian(length, reinterpret_cast<uchar*>(tail));
    record.append(tail, 4);
    return record;
}

CacheRecordReader::CacheRecordReader(const char* record, uint32_t length)
    : m_record(record)
    , m_length(length)
{
}

bool CacheRecordReader::getU32(uint32_t& value)
{
    if (!has(4))
        return false;
    value = loadU32(m_record + m_pos);
    m_pos += 4;
    return true;
}

bool CacheRecordReader::getF64(double& value)
{
    if (!has(8))
        return false;
    const uint64_t bits = qFromLittleEndian<uint64_t>(reinterpret_cast<const uchar*>(m_record + m_pos));
    std::memcpy(&value, &bits, 8);
    m_pos += 8;
    return true;
}

bool CacheRecordReader::getByte(uint8_t& value)
{
    if (!has(1))
        return false;
    value = uint8_t(m_record[m_pos]);
    m_pos += 1;
    return true;
}

// When the text does not fit, the position has already moved past its size, so reading must not go
// on after a failure.
bool CacheRecordReader::getString(QString& text)
{
    uint32_t size = 0;
    if (!getU32(size) || size > m_length || !has(size))
        return false;
    text = size ? QString::fromLatin1(m_record + m_pos, int(size)) : QString();
    m_pos += size;
    return true;
}

// Hands each whole record to accept as soon as it is read, so Damaged can follow records already
// accepted. The pointer is valid only during the call, because the buffer is reused. minimumLength
// must be at least 4, or the trailing length would be read from before the record.
RecordFileRead readRecordFile(DiskCacheRW& rw, const QString& path, uint32_t minimumLength,
    const std::function<bool(const char*, uint32_t)>& accept)
{
    char buffer[kRecordChunkSize];
    rw.openIndex(path, 0);
    int filled = rw.readIndex(buffer, kRecordChunkSize);
    if (filled < 0) {
        rw.closeIndex();
        return RecordFileRead::Missing;
    }
    RecordFileRead result = RecordFileRead::Complete;
    bool endOfFile = filled == 0;
    int pos = 0;
    for (;;) {
        const int remaining = filled - pos;
        const uint32_t length = remaining >= 4 ? loadU32(buffer + pos) : 0;
        // A longer record could never fit the buffer, and a zero length would never move pos on.
        if (remaining >= 4 && (length < minimumLength || length > uint32_t(kRecordChunkSize))) {
            result = RecordFileRead::Damaged;
            break;
        }
        if (remaining >= 4 && uint32_t(remaining) >= length) {
            const char* record = buffer + pos;
            if (loadU32(record + length - 4) != length || !accept(record, length)) {
                result = RecordFileRead::Damaged;
                break;
            }
            pos += int(length);
            continue;
        }
        // An incomplete record: more bytes behind it, or the file ends here.
        if (endOfFile) {
            if (remaining > 0)
                result = RecordFileRead::Damaged;
            break;
        }
        // Moves the partial record to the front. It is shorter than the buffer, so there is room
        // to read more.
        std::memmove(buffer, buffer + pos, size_t(remaining));
        filled = remaining;
        pos = 0;
        const int n = rw.readIndex(buffer + filled, kRecordChunkSize - filled);
        if (n <= 0)
            endOfFile = true;
        else
            filled += n;
    }
    rw.closeIndex();
    return result;
}

// Gathers records and writes them in blocks of at most kRecordChunkSize. A larger record is left
// out without making the result false; readRecordFile() would refuse it.
bool writeRecordFile(DiskCacheRW& rw, const QString& path, const std::vector<QByteArray>& records)
{
    rw.openIndex(path, 1);
    QByteArray buffer;
    buffer.reserve(kRecordChunkSize);
    bool ok = true;
    for (const QByteArray& record : records) {
        if (record.size() > kRecordChunkSize)
            continue;
        if (buffer.size() + record.size() > kRecordChunkSize) {
            // The write stands before ok, so later blocks are still written after one has failed.
            ok = rw.writeIndex(buffer.constData(), buffer.size()) == buffer.size() && ok;
            buffer.clear();
        }
        buffer.append(record);
    }
    if (!buffer.isEmpty())
        ok = rw.writeIndex(buffer.constData(), buffer.size()) == buffer.size() && ok;
    // closeIndex() comes first so that the file is closed even when a write failed.
    return rw.closeIndex() && ok;
}
