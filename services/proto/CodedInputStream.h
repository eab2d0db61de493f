#pragma once
#include <cstdint>

class PBBytes;

// Reads wire-format values from a byte range it does not own.
class CodedInputStream {
public:
    CodedInputStream(const void* data, int size);

    // The next tag; 0 at the end of the range, at a zero byte, or when no
    // well-formed tag can be read (then tagFailed() is true).
    uint32_t readTag();
    bool tagFailed() const { return m_tagFailed; }
    uint32_t lastTag() const { return m_lastTag; }

    // Up to 10 bytes; bits above 31 are dropped. Fails past the end or when
    // the tenth byte still continues.
    bool readVarint32(uint32_t& value);
    bool readLittleEndian32(uint32_t& value);
    // Replaces the contents with the next length bytes.
    bool readBytes(PBBytes& out, int length);
    bool skip(int n);

    const uint8_t* currentPointer() const { return m_data + m_position; }
    void advance(int n) { m_position += n; }
    int bytesLeft() const { return m_size - m_position; }

private:
    const uint8_t* m_data;
    int m_size;
    int m_position = 0;
    uint32_t m_lastTag = 0;
    bool m_tagFailed = false;
};
