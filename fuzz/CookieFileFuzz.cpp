// Cookie files ("@<domain>.cok"): any bytes read back as cookies or as a
// refusal, never past a record.
#include "fuzz/FuzzSupport.h"
#include "net/cookie/CookieEntry.h"
#include "net/cookie/CookieRW.h"
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::scratchDataRoot();
    static CookieRW* rw = new CookieRW;
    const QString path = rw->domainFilePath(QStringLiteral(".example.com"));
    fuzz::writeFile(path, data, size);
    std::vector<std::unique_ptr<CookieEntry>> cookies;
    if (rw->readDomain(path, cookies)) {
        for (const auto& cookie : cookies)
            fuzz::check(cookie->record().name.size() <= 4096);
    }
    return 0;
}
