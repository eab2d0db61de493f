/*
 * Splits reply bytes that arrive in pieces into records and hands each to the owner once it is
 * complete. append joins new bytes to a pending rest, parse fills the open record before it reads
 * further headers, and deliverComplete passes the result on. At most one record is open between
 * arrivals, held in m_current.
 */
#include "proxy/stream/MediaStreamParser.h"
#include "proxy/stream/MediaInfo.h"
#include "proxy/stream/MediaZip.h"

namespace Proxy {

namespace {
constexpr int kHeaderBytes = 6;
}

MediaStreamParser::MediaStreamParser(IMediaOwner* owner)
    : m_owner(owner)
{
}

MediaStreamParser::~MediaStreamParser()
{
    m_buffer.clear();
    if (std::shared_ptr<MediaInfo> open = std::move(m_current)) {
        open->cutShort();
        deliverComplete(std::move(open));
    }
}

void MediaStreamParser::append(const char* bytes, int count)
{
    if (!bytes || count <= 0)
        return;
    if (!m_buffer.isEmpty()) {
        m_buffer.append(bytes, count);
        parse(m_buffer.constData(), m_buffer.size(), true);
    } else {
        parse(bytes, count, false);
    }
}

void MediaStreamParser::reportProgress(MediaInfo* record)
{
    if (!m_owner)
        return;
    // The record is either the open one or one being completed right now.
    if (m_current.get() == record)
        m_owner->recordProgress(m_current);
    else if (m_completing && m_completing.get() == record)
        m_owner->recordProgress(m_completing);
}

std::shared_ptr<MediaInfo> MediaStreamParser::makeRecord(int16_t type, int32_t length)
{
    const QString key = m_owner ? m_owner->connectionUrl() : QString();
    if (type == 6)
        return std::make_shared<MediaZip>(length, this, key);
    return std::make_shared<MediaInfo>(type, length, this, key);
}

void MediaStreamParser::deliverComplete(std::shared_ptr<MediaInfo> record)
{
    // The owner may keep the record longer than this parser lives, so the record's raw pointer
    // back is dropped first.
    record->detachParser();
    if (m_owner)
        m_owner->recordComplete(record);
}

void MediaStreamParser::parse(const char* window, int length, bool fromBuffer)
{
    int at = 0;
    if (m_current) {
        at += m_current->takeBody(window, length);
        m_current->parseItems();
        if (m_current->isComplete())
            deliverComplete(std::move(m_current));
    }
    while (length - at > kHeaderBytes - 1) {
        const uchar* p = reinterpret_cast<const uchar*>(window + at);
        const int16_t type = int16_t((p[0] << 8) | p[1]);
        // The bytes 00 03 00 00 01 00 give type 3 and a body of 256 bytes; a set top bit makes the
        // length negative, which is refused below.
        const int32_t bodyLength = int32_t((uint32_t(p[2]) << 24) | (uint32_t(p[3]) << 16) | (uint32_t(p[4]) << 8) | p[5]);
        at += kHeaderBytes;
        if (type < 1 || type > 15 || bodyLength < 0) {
            m_ok = false;
            break;
        }
        // Set before parseItems, which calls back into reportProgress with a bare pointer; the
        // shared pointer the owner needs is found there only through m_current or m_completing.
        m_completing = makeRecord(type, bodyLength);
        at += m_completing->takeBody(window + at, length - at);
        m_completing->parseItems();
        std::shared_ptr<MediaInfo> record = std::move(m_completing);
        if (record->isComplete())
            deliverComplete(std::move(record));
        else
            m_current = std::move(record);
        if (!m_ok)
            break;
    }
    // m_buffer is changed only now because window may point into it; the bytes before at are used
    // up.
    if (fromBuffer)
        m_buffer.remove(0, at);
    else
        m_buffer = QByteArray(window + at, length - at);
}

} // namespace Proxy
