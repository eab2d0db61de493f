// "data:" addresses: any text parses into a media type and a body, or is
// refused; base64 bodies never exceed three bytes per four characters.
#include "fuzz/FuzzSupport.h"
#include "net/transaction/DataUrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QStringLiteral("data:") + QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    const DataUrl url = DataUrl::parse(text);
    if (url.valid && url.base64 && !url.decodeFailed)
        fuzz::check(qint64(url.body.size()) * 4 <= qint64(text.size()) * 3 + 4);
    if (url.valid && !url.base64)
        fuzz::check(url.body.size() % 2 == 0);
    extractCharsetFromMediaType(text);
    return 0;
}
