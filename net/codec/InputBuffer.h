#pragma once
#include <cstdint>
#include <vector>

// The compressed input of a streaming decoder: bytes before the read position
// are consumed and dropped by the next append, so they never accumulate.
class InputBuffer {
public:
    // Returns false (and changes nothing) when memory runs out.
    bool append(const void* data, int length);

    const uint8_t* unconsumed() const { return m_bytes.data() + m_position; }
    int unconsumedLength() const { return int(m_bytes.size()) - m_position; }
    void consume(int n) { m_position += n; }

private:
    std::vector<uint8_t> m_bytes;
    int m_position = 0;
};
