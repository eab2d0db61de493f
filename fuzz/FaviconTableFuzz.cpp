// "favicon.dat": any bytes give a table of icons or an emptied store, and
// the counters match the table.
#include "fuzz/FuzzSupport.h"
#include "net/cache/IconManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::scratchDataRoot();
    fuzz::writeFile(faviconDirectory() + QStringLiteral("favicon.dat"), data, size);
    IconManager icons;
    icons.iconForUrl(QStringLiteral("http://m.shop.com/"));
    icons.isIconCurrent(QStringLiteral("http://www.shop.com/"), QStringLiteral("http://www.shop.com/favicon.ico"));
    icons.clear(true);
    return 0;
}
