// Visit files: any bytes parse or are refused; a parsed one has a positive tag.
#include "browser/pages/PageManager.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    for (const char* name : { "1.link", "07.link", "x.link", "-3.link", "2.txt" }) {
        if (auto info = PageManager::parseVisitInfo(QLatin1String(name), bytes))
            fuzz::check(info->tag > 0);
    }
    return 0;
}
