// Envelope unpacking: the first byte picks the reply kind, the rest is the
// received data. Nothing may crash, and a message that opens writes back.
#include "fuzz/FuzzSupport.h"
#include "services/envelope/MessagePacker.h"
#include "net/codec/ProtocolKeys.h"
#include "services/proto/ResourceMessages.h"

namespace {

// Fixed keys: the fuzzer explores the codecs, not the key values.
void installKeys()
{
    static const bool installed = [] {
        ProtocolKeys keys;
        keys.xorKey = { 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88 };
        keys.m9DefaultKey = "ABCDEFGHIJKLMNOP";
        keys.m9DecodeKey = "abcdefghijklmnop";
        keys.m9EncodeKey = "0123456789ABCDEF";
        keys.derive = { 1, 2, 3, 4 };
        ProtocolKeys::install(keys);
        return true;
    }();
    (void)installed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    installKeys();
    const QByteArray received(reinterpret_cast<const char*>(data + 1), int(size - 1));
    UsData message;
    bool opened = false;
    switch (data[0] % 5) {
    case 0: opened = MessagePacker::unpackUsQueryReply(received, message); break;
    case 1: opened = MessagePacker::unpackUpgradeReply(received, message); break;
    case 2: opened = MessagePacker::unpackNaviIconReply(received, message); break;
    case 3: opened = MessagePacker::unpackSafeMessage(received, 141, message); break;
    default: opened = MessagePacker::unpackAppStoreReply(received, message); break;
    }
    if (opened) {
        QByteArray bytes;
        fuzz::check(message.serializeToBytes(bytes));
    }
    return 0;
}
