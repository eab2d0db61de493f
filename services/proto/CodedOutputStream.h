#pragma once
#include <cstdint>

// Writes wire-format values into a caller-owned buffer. A write that does not
// fit writes nothing and returns false.
class CodedOutputStream {
public:
    CodedOutputStream(void* buffer, int capacity);

    bool writeTag(uint32_t tag) { return writeVarint32(tag); }
    bool writeVarint32(uint32_t value);
    bool writeLittleEndian32(uint32_t value);
    bool writeRaw(const void* data, int length);
    int position() const { return m_position; }

    static int32_t varintSize32(uint32_t value);

private:
    uint8_t* m_buffer;
    int m_capacity;
    int m_position = 0;
};
