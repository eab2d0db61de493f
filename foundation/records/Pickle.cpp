/*
 * Packs values into one growing buffer and reads them back through a cursor the caller holds. The
 * header's first 4 bytes store the payload size, and each written field begins at a multiple of 4
 * within the payload. Writes go through beginWrite, which places the field and grows the buffer;
 * reads check the payload end before moving the cursor. adoptBuffer points at outside bytes
 * instead, and kReadOnlyCapacity then marks them as neither writable nor to be freed here.
 */
#include "foundation/records/Pickle.h"

#include <QByteArray>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Rounds a non-negative x up to a multiple of m: 5 with 4 adds 3 and gives 8. The outer remainder
// keeps 8 at 8 instead of adding 4.
int64_t alignInt(int64_t x, int64_t m)
{
    return x + ((m - x % m) % m);
}

} // namespace

Pickle::Pickle()
{
    resize(64);
    // Fresh memory from realloc has no defined contents, so the size must be set before anything
    // reads it.
    setPayloadSize(0);
}

Pickle::~Pickle()
{
    if (m_capacity != kReadOnlyCapacity)
        std::free(m_buffer);
}

uint32_t Pickle::payloadSize() const
{
    // memcpy works at any address, which matters for adopted buffers that need not be aligned.
    uint32_t size;
    std::memcpy(&size, m_buffer, 4);
    return size;
}

void Pickle::setPayloadSize(uint32_t size)
{
    std::memcpy(m_buffer, &size, 4);
}

// Rounds up to 64-byte steps, so 65 becomes 128. The contents survive but the block may move,
// which invalidates pointers into the old one.
void Pickle::resize(int64_t bytes)
{
    int64_t rounded = alignInt(bytes, 64);
    void* grown = std::realloc(m_buffer, size_t(rounded));
    if (!grown)
        std::abort();  // out of memory ends the process, as in the engine
    m_buffer = static_cast<char*>(grown);
    m_capacity = rounded;
}

char* Pickle::beginWrite(int length)
{
    // With a payload of 5 and a length of 4, the field starts at 8 and the new size is 12. The gap
    // was already zeroed by the previous writeBytes.
    int64_t offset = alignInt(payloadSize(), 4);
    int64_t newSize = offset + length;
    int64_t needed = m_headerSize + newSize;
    // Refused before the buffer or its stored size has changed.
    if (newSize > INT32_MAX)
        return nullptr;
    // At least doubling the capacity keeps many small writes from reallocating each time.
    if (needed > m_capacity)
        resize(std::max(m_capacity * 2, needed));
    setPayloadSize(uint32_t(newSize));
    return m_buffer + m_headerSize + offset;
}

bool Pickle::writeBytes(const void* bytes, int length)
{
    if (m_capacity == kReadOnlyCapacity || length < 0 || (!bytes && length > 0))
        return false;
    char* field = beginWrite(length);
    if (!field)
        return false;
    if (length > 0)
        std::memcpy(field, bytes, size_t(length));
    // A length of 5 needs 3 bytes of padding, a length of 8 none.
    int pad = (4 - length % 4) % 4;
    if (pad) {
        // Padding lies past the payload size until the next field begins.
        int64_t end = (field - m_buffer) + length;
        // end is an offset, so it stays right when resize moves the buffer; field would not.
        if (end + pad > m_capacity)
            resize(end + pad);
        std::memset(m_buffer + end, 0, size_t(pad));
    }
    return true;
}

// Stores a 4-byte length and then one byte per UTF-16 unit. Units above 0xFF become "?" and cannot
// be recovered by readString.
bool Pickle::writeString(const QString& text)
{
    QByteArray latin1(text.size(), Qt::Uninitialized);
    for (int i = 0; i < text.size(); ++i) {
        ushort u = text.at(i).unicode();
        latin1[i] = u > 0xFF ? '?' : char(u);
    }
    int32_t length = latin1.size();
    return writeBytes(&length, 4) && writeBytes(latin1.constData(), length);
}

// Only the size is reset; the allocated memory is kept for the next writes.
void Pickle::clearPayload()
{
    if (m_capacity != kReadOnlyCapacity)
        setPayloadSize(0);
}

// The bytes are not copied, so they must outlive their use here. A refused buffer leaves the
// object unchanged.
bool Pickle::adoptBuffer(const char* bytes, int length)
{
    if (!bytes || length < kHeaderSize)
        return false;
    uint32_t stored;
    std::memcpy(&stored, bytes, 4);
    if (stored > uint32_t(length - kHeaderSize))
        return false;
    if (m_capacity != kReadOnlyCapacity)
        std::free(m_buffer);
    m_buffer = const_cast<char*>(bytes);
    // The header is what the stored size leaves over; the check above keeps it at kHeaderSize or
    // more.
    m_headerSize = length - int(stored);
    m_capacity = kReadOnlyCapacity;
    return true;
}

// Answers where the record beginning at start ends, or null while it is incomplete. A record that
// fits exactly answers end itself.
const char* Pickle::findNext(int headerSize, const char* start, const char* end)
{
    if (!start || !end || start > end || headerSize < 4 || end - start < headerSize)
        return nullptr;
    uint32_t stored;
    std::memcpy(&stored, start, 4);
    // The sum needs 64 bits: a header of 4 plus 0xFFFFFFFF would wrap to 3 in 32 bits and pass the
    // check.
    uint64_t length = uint64_t(headerSize) + stored;
    if (length > uint64_t(end - start))
        return nullptr;
    return start + length;
}

bool Pickle::iteratorHasRoomFor(const char* cursor, int64_t length) const
{
    const char* payloadEnd = payloadStart() + payloadSize();
    if (length < 0 || cursor < m_buffer || cursor > payloadEnd)
        return false;
    // Comparing with the bytes left avoids forming a pointer beyond the buffer from a huge length.
    return length <= payloadEnd - cursor;
}

// A null cursor means the start of the payload. The cursor moves only on success, so a failed read
// can be retried as another type.
bool Pickle::read32(const char*& cursor, void* out) const
{
    const char* at = cursor ? cursor : payloadStart();
    if (!iteratorHasRoomFor(at, 4))
        return false;
    std::memcpy(out, at, 4);
    cursor = at + 4;
    return true;
}

bool Pickle::readInt(const char*& cursor, int32_t& out) const
{
    return read32(cursor, &out);
}

bool Pickle::read64(const char*& cursor, void* out) const
{
    const char* at = cursor ? cursor : payloadStart();
    if (!iteratorHasRoomFor(at, 8))
        return false;
    std::memcpy(out, at, 8);
    cursor = at + 8;
    return true;
}

bool Pickle::readBool(const char*& cursor, bool& out) const
{
    int32_t value;
    if (!readInt(cursor, value))
        return false;
    out = value != 0;
    return true;
}

// Refusing negative values lets readString use the result directly as a byte count.
bool Pickle::readLength(const char*& cursor, int32_t& out) const
{
    int32_t value;
    if (!readInt(cursor, value) || value < 0)
        return false;
    out = value;
    return true;
}

bool Pickle::readString(const char*& cursor, QString& out) const
{
    // Working on a copy leaves the caller's cursor before the length field when the text does not
    // fit.
    const char* at = cursor;
    int32_t length;
    if (!readLength(at, length) || !iteratorHasRoomFor(at, length))
        return false;
    out = QString::fromLatin1(at, length);
    // The padding after the last field lies outside the payload.
    const char* payloadEnd = payloadStart() + payloadSize();
    // A string of 5 bytes advances by 8 when more fields follow, but only by 5 as the last field,
    // where the cursor stops at the payload end.
    cursor = at + std::min<int64_t>(alignInt(length, 4), payloadEnd - at);
    return true;
}
