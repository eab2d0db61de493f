#include "proxy/stream/VqNoZip.h"

#include <algorithm>
#include <cstring>

namespace Proxy {

void VqNoZip::append(const void* data, int length)
{
    if (!data || length <= 0)
        return;
    // Drop what was read before growing, so the queue never keeps it.
    if (m_front > 0) {
        m_queue.remove(0, m_front);
        m_front = 0;
    }
    m_queue.append(static_cast<const char*>(data), length);
}

int VqNoZip::read(void* buffer, int offset, int count)
{
    const int queued = m_queue.size() - m_front;
    if (queued <= 0 || !buffer || offset < 0 || count <= 0)
        return -1;
    const int n = std::min(count, queued);
    std::memcpy(static_cast<char*>(buffer) + offset, m_queue.constData() + m_front, size_t(n));
    m_front += n;
    return n;
}

} // namespace Proxy
