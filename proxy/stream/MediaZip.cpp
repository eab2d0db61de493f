/*
 * Decodes a compressed section while it is still arriving and passes the result on as ordinary
 * records. Once the base class has parsed what has come in, parseItems takes the selector from
 * item 1 and hands the unseen tail of item 2 to feed; drain then moves the decoder's output to the
 * nested parser. The decoder, buffer and nested parser are made on the first feed and kept,
 * because decoding state carries over from one piece to the next.
 */
#include "proxy/stream/MediaZip.h"
#include "net/codec/CLzmaDecode.h"
#include "net/codec/CUnZip.h"
#include "net/codec/RawInflate.h"
#include "proxy/stream/MediaStreamParser.h"
#include "proxy/stream/VqNoZip.h"

#include <cstring>

namespace Proxy {

std::unique_ptr<VqZipBase> createVqZipDecoder(int selector, const char* firstBytes, int count)
{
    if (selector == 0x41) {
        if (firstBytes && count > 0 && uint8_t(firstBytes[0]) == 0x1F)
            return CUnZip::create();
        return RawInflate::create();
    }
    if (selector == 0x42)
        return CLzmaDecode::create();
    return std::make_unique<VqNoZip>();
}

MediaZip::MediaZip(int32_t length, MediaStreamParser* parser, const QString& connectionKey)
    : MediaInfo(6, length, parser, connectionKey)
{
}

// The nested parser delivers a still-open inner record as it goes.
MediaZip::~MediaZip() = default;

bool MediaZip::parseItems()
{
    if (!MediaInfo::parseItems())
        return false;
    for (const auto& item : items()) {
        if (item->key == 1) {
            m_codec = item->toInt(2);
        } else if (item->key == 2) {
            // Only the bytes new since the last feed: an item after the data
            // item must not make it feed its last piece again.
            const char* d = item->data();
            if (d && item->have > m_fed) {
                // With m_fed at 100 and have grown to 250, feed gets the 150 bytes from offset
                // 100.
                const int32_t from = m_fed;
                m_fed = item->have;
                feed(d + from, item->have - from);
            }
        }
    }
    return true;
}

void MediaZip::feed(const char* bytes, int count)
{
    if (!bytes || count <= 0)
        return;
    if (!m_decoder || !m_out || !m_nested) {
        // The codec is fixed here: a selector parsed after the first data bytes no longer changes
        // the decoder.
        if (!m_decoder)
            m_decoder = createVqZipDecoder(m_codec, bytes, count);
        if (!m_out)
            m_out.reset(new (std::nothrow) char[kOutBytes]);
        if (!m_nested && parser())
            m_nested = std::make_unique<MediaStreamParser>(parser()->owner());
        if (!m_decoder || !m_out || !m_nested)
            return;
    }
    m_decoder->append(bytes, count);
    drain();
}

void MediaZip::drain()
{
    for (;;) {
        std::memset(m_out.get(), 0, kOutBytes);
        const int n = m_decoder->read(m_out.get(), 0, kOutBytes);
        if (n <= 0)
            return;
        m_nested->append(m_out.get(), n);
    }
}

} // namespace Proxy
