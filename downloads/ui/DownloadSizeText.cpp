/*
 * Formats byte counts and durations as text for the download rows.
 */
#include "downloads/ui/DownloadSizeText.h"

QString formatByteSize(uint64_t bytes)
{
    const float step = 1.0f / 1024.0f;
    float value = float(bytes) * step;
    // The limits are inclusive: 1048576 bytes still read "1024.00KB", and one byte more moves on
    // to "1.00MB".
    if (bytes <= 1048576ull)
        return QString::asprintf("%0.2fKB", double(value));
    value *= step;
    if (bytes <= 1073741824ull)
        return QString::asprintf("%.2fMB", double(value));
    value *= step;
    return QString::asprintf("%.2fGB", double(value));
}

QString formatElapsedTime(uint64_t seconds)
{
    // 3661 seconds give "01:01:01".
    return QString::asprintf("%02llu:%02llu:%02llu", (unsigned long long)(seconds / 3600),
        (unsigned long long)(seconds % 3600 / 60), (unsigned long long)(seconds % 60));
}
