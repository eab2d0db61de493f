#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace Proxy {

class MediaInfo;
class MediaStreamParser;

// One item of a record body: key, declared length, and where its data lie in
// the record's body. Complete when all of its bytes have arrived.
struct MediaItem {
    MediaInfo* record = nullptr;
    uint8_t key = 0;
    int32_t length = 0;
    int offset = 0;
    int32_t have = 0;
    int32_t lastStep = 0; // bytes added by the most recent step that fed it

    bool isComplete() const { return have == length; }
    // Null when the offset lies beyond the body.
    const char* data() const;
    const char* lastChunk() const;
    // The data as a big-endian integer of 2 or 4 bytes; missing bytes read 0.
    int32_t toInt(int bytes = 4) const;
};

// One reply record: a 16-bit type, a 32-bit declared length and a body cut
// into items while it arrives. Records are shared: the reply store, the
// responsers that replay them and the parser that fills them may all hold one.
class MediaInfo {
public:
    MediaInfo(int16_t type, int32_t length, MediaStreamParser* parser, const QString& connectionKey);
    virtual ~MediaInfo();
    MediaInfo(const MediaInfo&) = delete;
    MediaInfo& operator=(const MediaInfo&) = delete;

    // Moves up to the bytes the body still lacks from data; answers how many.
    int takeBody(const char* data, int n);
    // Cuts the items the body now holds; false for a record without items to cut.
    virtual bool parseItems();

    bool isComplete() const { return m_body.size() >= m_length; }
    // Closing the connection mid-record: the record ends with what it has.
    void cutShort() { m_length = m_body.size(); }
    void detachParser() { m_parser = nullptr; }

    int16_t type() const { return m_type; }
    int32_t length() const { return m_length; }
    const QByteArray& body() const { return m_body; }
    const std::vector<std::unique_ptr<MediaItem>>& items() const { return m_items; }
    const QString& connectionKey() const { return m_connectionKey; }

    // The URL the record answers (types 1-5, 8, 9 from their items, 13 and
    // 14 their connection's), else its name "<connection key>_<type>".
    QString key();
    const MediaItem* item(uint8_t key) const;
    // The item's bytes, one character per byte; null without the item.
    QString itemText(uint8_t key) const;
    int32_t cacheFlag() const;
    QByteArray mediaId() const;

    bool mainResource = false;
    int users = 0;

protected:
    MediaStreamParser* parser() const { return m_parser; }

private:
    void feed(MediaItem& item, int& at);

    int16_t m_type;
    int32_t m_length;
    QByteArray m_body;
    std::vector<std::unique_ptr<MediaItem>> m_items;
    MediaItem* m_openItem = nullptr;
    MediaStreamParser* m_parser;
    QString m_connectionKey;
    QString m_name;
    int m_parsedUpTo = 0;
};

} // namespace Proxy
