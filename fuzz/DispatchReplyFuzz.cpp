// Dispatcher replies: any body reads as records without crashing; every key
// is lower case and none is empty.
#include "fuzz/FuzzSupport.h"
#include "services/dispatch/DispatchMessages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QHash<QString, QString> values = parseDispatchReply(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        fuzz::check(!it.key().isEmpty() && it.key() == it.key().toLower());
    return 0;
}
