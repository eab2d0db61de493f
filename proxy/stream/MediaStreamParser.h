#pragma once
#include "proxy/stream/IMediaOwner.h"

#include <QByteArray>
#include <memory>

namespace Proxy {

class MediaInfo;

// Cuts a reply body, as it arrives, into records of {type (2 bytes), length
// (4 bytes), body}. Bytes are parsed in the caller's buffer while nothing is
// pending; only a rest of at most a record header is copied. After a header
// of a type outside 1-15 or a negative length, each arrival starts at most
// one further record. Destruction closes the stream: an open record is cut to
// what it has and delivered.
class MediaStreamParser {
public:
    explicit MediaStreamParser(IMediaOwner* owner);
    ~MediaStreamParser();
    MediaStreamParser(const MediaStreamParser&) = delete;
    MediaStreamParser& operator=(const MediaStreamParser&) = delete;

    void append(const char* bytes, int count);
    IMediaOwner* owner() const { return m_owner; }
    bool ok() const { return m_ok; }

    // Called by the records this parser made.
    void reportProgress(MediaInfo* record);

private:
    void parse(const char* window, int length, bool fromBuffer);
    void deliverComplete(std::shared_ptr<MediaInfo> record);
    std::shared_ptr<MediaInfo> makeRecord(int16_t type, int32_t length);

    IMediaOwner* m_owner;
    QByteArray m_buffer;
    std::shared_ptr<MediaInfo> m_current;
    // The record made from the present header while its first bytes are cut.
    std::shared_ptr<MediaInfo> m_completing;
    bool m_ok = true;
};

} // namespace Proxy
