// Proxy reply streams: the first byte sets the size of the pieces the rest
// arrives in. Every record the parser hands out, compressed sections'
// inner records included, must keep its items inside its body.
#include "fuzz/FuzzSupport.h"
#include "proxy/stream/MediaInfo.h"
#include "proxy/stream/MediaStreamParser.h"
#include <algorithm>

namespace {

void checkRecord(const Proxy::MediaInfo& record)
{
    fuzz::check(record.body().size() <= record.length());
    for (const auto& item : record.items()) {
        fuzz::check(item->have >= 0 && item->have <= item->length);
        fuzz::check(qint64(item->offset) + item->have <= record.body().size());
    }
}

class CheckingOwner : public Proxy::IMediaOwner {
public:
    QString connectionUrl() const override { return QStringLiteral("http://fuzz.test/"); }
    void recordProgress(const std::shared_ptr<Proxy::MediaInfo>& record) override { checkRecord(*record); }
    void recordComplete(const std::shared_ptr<Proxy::MediaInfo>& record) override
    {
        checkRecord(*record);
        fuzz::check(record->isComplete());
        record->key();
        record->cacheFlag();
        record->mediaId();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = size_t(data[0]) + 1;
    ++data;
    --size;
    CheckingOwner owner;
    Proxy::MediaStreamParser parser(&owner);
    for (size_t at = 0; at < size; at += piece)
        parser.append(reinterpret_cast<const char*>(data) + at, int(std::min(piece, size - at)));
    return 0;
}
