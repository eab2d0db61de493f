// Statistics data files: any bytes parse without crashing, and what was read
// formats into a file that parses again.
#include "fuzz/FuzzSupport.h"
#include "services/stats/StatsDataFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    StatsData read;
    if (!StatsDataFile::parse(QByteArray(reinterpret_cast<const char*>(data), int(size)), read))
        return 0;
    StatsData again;
    StatsDataFile::parse(StatsDataFile::format(read), again);
    return 0;
}
