#pragma once
#include "net/codec/VqZipBase.h"

#include <QByteArray>

namespace Proxy {

// The identity "decoder" of an uncompressed section: a byte queue.
class VqNoZip final : public VqZipBase {
public:
    void append(const void* data, int length) override;
    // -1 when the queue is empty, else up to count bytes from its front.
    int read(void* buffer, int offset, int count) override;
    int readByte() override { return -1; }

private:
    QByteArray m_queue;
    int m_front = 0;
};

} // namespace Proxy
