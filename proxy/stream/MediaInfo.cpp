/*
 * Cuts a record's growing body into keyed items and reads URLs, cache flags and media ids from
 * them. The parser calls takeBody and then parseItems as bytes arrive; parseItems first fills the
 * item left open, then cuts new ones. Items store offsets into the body, not pointers, because
 * appending may move its bytes.
 */
#include "proxy/stream/MediaInfo.h"
#include "proxy/stream/MediaStreamParser.h"

#include <algorithm>

namespace Proxy {

namespace {
int32_t readBigEndian(const char* p, int available, int bytes)
{
    uint32_t v = 0;
    // Bytes not yet arrived count as 0: with only 00 01 of four bytes present, the result is
    // 0x00010000, or 65536.
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | (i < available ? uint8_t(p[i]) : 0u);
    return bytes == 2 ? int32_t(int16_t(v)) : int32_t(v);
}
}

const char* MediaItem::data() const
{
    if (!record || offset > record->body().size())
        return nullptr;
    return record->body().constData() + offset;
}

const char* MediaItem::lastChunk() const
{
    const char* d = data();
    return d ? d + have - lastStep : nullptr;
}

int32_t MediaItem::toInt(int bytes) const
{
    const char* d = data();
    return d ? readBigEndian(d, have, bytes) : 0;
}

MediaInfo::MediaInfo(int16_t type, int32_t length, MediaStreamParser* parser, const QString& connectionKey)
    : m_type(type)
    , m_length(length)
    , m_parser(parser)
    , m_connectionKey(connectionKey)
    , m_name(connectionKey + QLatin1Char('_') + QString::number(type))
{
}

MediaInfo::~MediaInfo() = default;

int MediaInfo::takeBody(const char* data, int n)
{
    // Stops at the declared length so that the rest is left for the next record: length 10 with 7
    // held and 5 offered takes 3.
    const int take = std::max(0, std::min(n, m_length - int(m_body.size())));
    if (take > 0)
        m_body.append(data, take);
    return take;
}

void MediaInfo::feed(MediaItem& item, int& at)
{
    const int step = std::min(item.length - item.have, int(m_body.size()) - at);
    item.have += step;
    item.lastStep = step;
    at += step;
}

bool MediaInfo::parseItems()
{
    if (m_type < 1 || m_type > 15 || m_body.isEmpty())
        return false;
    int at = std::min(int(m_body.size()), m_parsedUpTo);
    if (m_openItem) {
        feed(*m_openItem, at);
        if (m_openItem->isComplete())
            m_openItem = nullptr;
    }
    // An item header is five bytes, a key and a big-endian length; a shorter rest waits for the
    // next call. The bytes 01 00 00 00 03 61 62 open item 1 with length 3, offset 5 and have 2.
    while (m_body.size() - at > 4) {
        const char* p = m_body.constData() + at;
        const uint8_t key = uint8_t(p[0]);
        const int32_t length = readBigEndian(p + 1, 4, 4);
        at += 5;
        if (length < 0)
            break;
        auto item = std::make_unique<MediaItem>();
        item->record = this;
        item->key = key;
        item->length = length;
        item->offset = at;
        feed(*item, at);
        // The raw pointer survives the move into the vector, since the item itself stays where it
        // is on the heap.
        if (!item->isComplete())
            m_openItem = item.get();
        m_items.push_back(std::move(item));
        if (m_openItem)
            break;
    }
    m_parsedUpTo = at;
    if (m_parser)
        m_parser->reportProgress(this);
    return true;
}

QString MediaInfo::key()
{
    uint8_t keyItem = 0;
    switch (m_type) {
    case 13:
    case 14:
        return m_connectionKey;
    case 1: case 2: case 3: case 4: case 5:
        keyItem = 3;
        break;
    case 8:
        keyItem = 2;
        break;
    case 9:
        keyItem = 1;
        break;
    default:
        return m_name;
    }
    // Before this item starts, the constructor's name stands; while it is arriving, the key is
    // only the part received so far.
    if (item(keyItem))
        m_name = itemText(keyItem);
    return m_name;
}

const MediaItem* MediaInfo::item(uint8_t key) const
{
    for (const auto& i : m_items) {
        if (i->key == key)
            return i.get();
    }
    return nullptr;
}

QString MediaInfo::itemText(uint8_t key) const
{
    const MediaItem* i = item(key);
    const char* d = i ? i->data() : nullptr;
    if (!d)
        return QString();
    return QString::fromLatin1(d, i->have);
}

int32_t MediaInfo::cacheFlag() const
{
    if (m_type < 1 || m_type > 5)
        return 0;
    // Type 3 has the flag one item later than types 1, 2, 4 and 5; mediaId follows the same shift.
    const MediaItem* i = item(m_type == 3 ? 5 : 4);
    return i ? i->toInt() : 0;
}

QByteArray MediaInfo::mediaId() const
{
    if (m_type < 1 || m_type > 5)
        return QByteArray();
    const MediaItem* i = item(m_type == 3 ? 6 : 5);
    const char* d = i ? i->data() : nullptr;
    return d ? QByteArray(d, i->have) : QByteArray();
}

} // namespace Proxy
