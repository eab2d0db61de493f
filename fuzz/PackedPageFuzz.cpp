// The local page store's resource files: any bytes unscramble and parse as a
// page message without crashing, and what the store keeps of a page is the
// message's own pieces.
#include "features/localpages/LocalPageStore.h"
#include "fuzz/FuzzSupport.h"
#include "net/codec/ProtocolKeys.h"
#include "services/envelope/MessagePacker.h"
#include "services/proto/ResourceMessages.h"

namespace {

// A fixed key: the fuzzer explores the reader, not the key.
void installKeys()
{
    static const bool installed = [] {
        ProtocolKeys keys;
        keys.xorKey = { 0x3a, 0x7f, 0x19, 0xc4, 0x5b, 0xe2, 0x08, 0x91 };
        ProtocolKeys::install(keys);
        return true;
    }();
    (void)installed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    installKeys();
    const QString path = fuzz::writeScratch(data, size);
    QByteArray plain;
    fuzz::check(LocalPageStore::loadResourceFile(path, plain));
    std::unique_ptr<Message> message = MessagePacker::createMessageForResourceType(0, plain.constData(), plain.size());
    auto* page = dynamic_cast<Xhtml2*>(message.get());
    if (!page)
        return 0;
    LocalPageStore store;
    const QString key = QStringLiteral("ext:lp:fuzz");
    // Only the memory is asked: no folder is read or made.
    const QByteArray kept = store.cachedPage(key, *page);
    fuzz::check(page->ptext.size() == 0 || kept == page->ptext.toByteArray() || page->pimgs.size() > 0);
    fuzz::check(store.cachedPage(key, Xhtml2()) == kept);
    return 0;
}
