#pragma once
#include "proxy/stream/MediaInfo.h"

#include <memory>

class VqZipBase;

namespace Proxy {

class MediaStreamParser;

// The decoder a compressed section's selector names: 0x41 raw DEFLATE (or
// gzip, when the data start with its 1F byte, which raw DEFLATE never does),
// 0x42 LZMA (5 property bytes, then the stream), anything else identity.
std::unique_ptr<VqZipBase> createVqZipDecoder(int selector, const char* firstBytes, int count);

// A record of type 6: item 1 a 2-byte codec selector, item 2 compressed
// records. The decoded bytes go, in pieces of at most 4096, to a nested
// parser whose records reach the outer parser's owner.
class MediaZip final : public MediaInfo {
public:
    static constexpr int kOutBytes = 4096;

    MediaZip(int32_t length, MediaStreamParser* parser, const QString& connectionKey);
    ~MediaZip() override;

    bool parseItems() override;
    void feed(const char* bytes, int count);

private:
    void drain();

    int m_codec = 0;
    int32_t m_fed = 0; // bytes of the data item already fed
    std::unique_ptr<VqZipBase> m_decoder;
    std::unique_ptr<char[]> m_out;
    std::unique_ptr<MediaStreamParser> m_nested;
};

} // namespace Proxy
