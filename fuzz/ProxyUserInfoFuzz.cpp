// The proxy's user-information files: the first byte splits the rest into
// "DomainUserInfo.ini" and "GlobalUserInfo.ini", read by a fresh object.
#include "fuzz/FuzzSupport.h"
#include "proxy/userinfo/ProxyUserInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t split = std::min(size - 1, size_t(data[0]) * 64);
    const QString folder = fuzz::scratchDataRoot() + QStringLiteral("/proxyinfo/");
    fuzz::writeFile(folder + QStringLiteral("DomainUserInfo.ini"), data + 1, split);
    fuzz::writeFile(folder + QStringLiteral("GlobalUserInfo.ini"), data + 1 + split, size - 1 - split);
    ProxyUserInfo info(folder);
    fuzz::check(info.globalInfo().toUtf8().size() <= ProxyUserInfo::kGlobalFileMax);
    fuzz::check(!info.globalInfo().contains(QLatin1Char('\n')));
    return 0;
}
