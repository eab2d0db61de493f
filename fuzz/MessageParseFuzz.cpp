// Message parsing: the first byte picks the class, the rest is parsed. Any
// input that parses writes back to exactly byteSize bytes, and those bytes
// parse again to the same encoding.
#include "fuzz/FuzzSupport.h"
#include "services/envelope/MessagePacker.h"
#include "services/proto/ResourceMessages.h"

namespace {

std::unique_ptr<Message> parse(uint8_t selector, const uint8_t* data, int size)
{
    const int id = selector % 16;
    if (id < 14)
        return MessagePacker::createMessageForResourceType(id, data, size);
    std::unique_ptr<Message> message;
    if (id == 14)
        message = std::make_unique<UsData>();
    else
        message = std::make_unique<MarloParam>();
    if (!message->parseFromBytes(data, size))
        return nullptr;
    return message;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    auto message = parse(data[0], data + 1, int(size - 1));
    if (!message)
        return 0;
    QByteArray once;
    fuzz::check(message->serializeToBytes(once));
    fuzz::check(once.size() == message->byteSize());
    auto again = parse(data[0], reinterpret_cast<const uint8_t*>(once.constData()), once.size());
    fuzz::check(again != nullptr);
    QByteArray twice;
    fuzz::check(again->serializeToBytes(twice) && twice == once);
    return 0;
}
