/*
 * Points ICU at the data folder in the bundle and checks that a converter opens and decodes.
 * setIcuDataDirectory() has to come before the probe and the listing, since both make ICU look for
 * converter data.
 */
#include "hooks/documents/TextCodecProbe.h"

#include "foundation/device/DeviceHelpers.h"
#include "platform/core/DebugLog.h"
#include "platform/core/LibraryPages.h"

#include <unicode/putil.h>
#include <unicode/ucnv.h>

#include <cstdio>
#include <mutex>

namespace textcodecs {

QByteArray icuDataDirectory()
{
    char resources[512];
    bundleResourcePath(resources, sizeof resources);
    return QByteArray(resources) + "/Brisenda/icu/icudt42l";
}

void setIcuDataDirectory()
{
    u_setDataDirectory(icuDataDirectory().constData());
}

QByteArray probeConverter(const char* name)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(name, &status);
    // ICU warnings are negative codes, so comparing with zero rejects them too. A warning can
    // still come with an open converter, which then has to be closed.
    if (status != U_ZERO_ERROR || !converter) {
        if (converter)
            ucnv_close(converter);
        return QByteArray("ucnv_open error ") + QByteArray::number(int(status)) + "\n";
    }
    const char bytes[] = {char(0xB1), char(0xB1)};
    // Zeroed so that a conversion that writes nothing prints 0. In GBK the bytes B1 B1 are U+5317,
    // so a working converter gives "the word is 5317".
    UChar units[4] = {0, 0, 0, 0};
    status = U_ZERO_ERROR;
    ucnv_toUChars(converter, units, 4, bytes, 2, &status);
    ucnv_close(converter);
    return QByteArray("the word is ") + QByteArray::number(uint(units[0]), 16) + "\n";
}

void runProbeOnce()
{
    static std::once_flag once;
    // Threads that call this meanwhile wait here until the first one has finished.
    std::call_once(once, [] {
        platform::debugLog("document_path: %s\n", icuDataDirectory().constData());
        platform::debugLog("%s", probeConverter().constData());
    });
}

void listConvertersOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The list stays with ICU for the process; the converters it opened
        // are closed again.
        const int count = ucnv_countAvailable();
        const size_t released = platform::releaseLibraryDataPages("libicudata");
        platform::debugLog("%d converters listed, %zu KiB of their data handed back\n", count, released / 1024);
    });
}

} // namespace textcodecs
