#pragma once
#include <QByteArray>
#include <cstdint>
#include <vector>

class QIODevice;

namespace VqNet {

// Byte arrays a thread reads its sockets into, reused once every other holder
// has let go of them (the main thread frees delivered pieces), so that reading
// a long body neither allocates nor touches fresh pages per piece. A piece
// handed out shares its array with the set; holders that change it get their
// own copy. One set per thread; the set goes with it.
class ReadBuffers {
public:
    // Arrays kept for reuse, and the largest kept.
    static constexpr size_t kept = 8;
    static constexpr int largestKept = 2 * 1024 * 1024;

    static ReadBuffers& forThread();

    // Up to `size` bytes of the device; empty when it gave none.
    QByteArray read(QIODevice& device, int64_t size);

private:
    QByteArray* freeArray(int size);

    std::vector<QByteArray> m_arrays;
};

} // namespace VqNet
