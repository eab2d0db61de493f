#pragma once
#include <QString>
#include <memory>

namespace Proxy {

class MediaInfo;

// The connection a reply stream belongs to: it names the records' connection
// key and hears of every record's progress and completion. Neither call may
// destroy the parser that makes it.
class IMediaOwner {
public:
    virtual QString connectionUrl() const = 0;
    // After every item-cutting step of a record.
    virtual void recordProgress(const std::shared_ptr<MediaInfo>& record) = 0;
    // Once per record, when complete or cut short by the end of the stream.
    virtual void recordComplete(const std::shared_ptr<MediaInfo>& record) = 0;

protected:
    ~IMediaOwner() = default;
};

} // namespace Proxy
