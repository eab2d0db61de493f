#include "net/http/ReadBuffers.h"
#include <QIODevice>
#include <algorithm>
#include <atomic>

namespace VqNet {

ReadBuffers& ReadBuffers::forThread()
{
    thread_local ReadBuffers buffers;
    return buffers;
}

QByteArray* ReadBuffers::freeArray(int size)
{
    for (QByteArray& array : m_arrays) {
        // Only the set holds it: whoever had it last (perhaps on another
        // thread) is done with its bytes before the count fell.
        if (array.isDetached()) {
            std::atomic_thread_fence(std::memory_order_acquire);
            // A large array is not spent on a small piece that may be held long.
            if (array.capacity() <= std::max(4 * size, 64 * 1024))
                return &array;
        }
    }
    if (m_arrays.size() < kept && size <= largestKept) {
        m_arrays.emplace_back();
        return &m_arrays.back();
    }
    return nullptr;
}

QByteArray ReadBuffers::read(QIODevice& device, int64_t size)
{
    if (size <= 0 || size > largestKept)
        return device.read(size);
    QByteArray* array = freeArray(int(size));
    if (!array)
        return device.read(size);
    array->resize(int(size));
    const int64_t got = device.read(array->data(), size);
    if (got <= 0)
        return QByteArray();
    if (got < size)
        array->resize(int(got)); // a smaller size keeps the memory
    return *array;
}

} // namespace VqNet
