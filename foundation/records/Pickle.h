#pragma once
#include <QString>
#include <cstdint>

// Binary record of the cookie and favicon files: a 4-byte little-endian
// payload size, then fields that each start at a multiple of 4 within the
// payload. A file holds records back to back.
//
// Writing:  Pickle p; int32_t v = 7; p.writeBytes(&v, 4); p.writeString(s);
//           file.write(p.data(), p.size());
// Reading:  Pickle p; p.adoptBuffer(bytes, length); const char* it = nullptr;
//           p.readInt(it, v); p.readString(it, s);
class Pickle {
public:
    static constexpr int kHeaderSize = 4;
    static constexpr int64_t kReadOnlyCapacity = -1;

    Pickle();
    virtual ~Pickle();
    Pickle(const Pickle&) = delete;
    Pickle& operator=(const Pickle&) = delete;

    // Appends length bytes, zero-padded to a multiple of 4. Numbers are
    // written by address: writeBytes(&value, 4) or (&value, 8).
    bool writeBytes(const void* bytes, int length);
    // A 32-bit byte count, then ISO 8859-1 bytes; units above U+00FF become "?".
    bool writeString(const QString& text);
    // Empties the payload for the next record; the buffer stays.
    void clearPayload();

    // The serialised record: header and payload.
    const char* data() const { return m_buffer; }
    int size() const { return m_headerSize + int(payloadSize()); }
    uint32_t payloadSize() const;
    int64_t capacity() const { return m_capacity; }

    // Makes this pickle a read-only view of one serialised record that the
    // caller keeps alive. Refuses (false, nothing changed) a record shorter
    // than its header or whose stored payload size exceeds its bytes.
    bool adoptBuffer(const char* bytes, int length);
    // Just past the record at start, or null when it would run past end.
    static const char* findNext(int headerSize, const char* start, const char* end);

    // Reads advance the cursor; a null cursor means the payload start. On
    // failure the out value is left as it was.
    bool readInt(const char*& cursor, int32_t& out) const;
    bool read32(const char*& cursor, void* out) const;
    bool read64(const char*& cursor, void* out) const;
    bool readBool(const char*& cursor, bool& out) const;
    bool readLength(const char*& cursor, int32_t& out) const;
    bool readString(const char*& cursor, QString& out) const;

private:
    bool iteratorHasRoomFor(const char* cursor, int64_t length) const;
    const char* payloadStart() const { return m_buffer + m_headerSize; }
    char* beginWrite(int length);
    void resize(int64_t bytes);
    void setPayloadSize(uint32_t size);

    char* m_buffer = nullptr;
    int m_headerSize = kHeaderSize;
    int64_t m_capacity = 0;
};
