/*
 * Reads memory figures from the proc file system, opening the file anew on each call and caching
 * nothing. The system-wide figures pass through readMemInfo, which yields bytes, and vmStatistics
 * turns them into pages; the process's own size comes from statm, which already counts pages.
 */
#include "foundation/device/MemoryFigures.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Values of /proc/meminfo in bytes; false when the file cannot be read.
struct MemInfo {
    uint64_t total = 0, free = 0, active = 0, inactive = 0, unevictable = 0;
};

// Fields whose line is absent stay 0. Only a MemTotal line makes the result true.
bool readMemInfo(MemInfo& info)
{
    FILE* file = std::fopen("/proc/meminfo", "r");
    if (!file)
        return false;
    char name[64];
    unsigned long long kb = 0;
    bool any = false;
    // Takes the label with its colon and the number, then skips the rest of the line. The loop
    // ends at end of file or at the first line of another shape. Whole labels are compared, so
    // "Active(anon):" is not taken for "Active:".
    while (std::fscanf(file, "%63s %llu%*[^\n]", name, &kb) == 2) {
        const uint64_t bytes = uint64_t(kb) * 1024;
        if (!std::strcmp(name, "MemTotal:"))
            info.total = bytes, any = true;
        else if (!std::strcmp(name, "MemFree:"))
            info.free = bytes;
        else if (!std::strcmp(name, "Active:"))
            info.active = bytes;
        else if (!std::strcmp(name, "Inactive:"))
            info.inactive = bytes;
        else if (!std::strcmp(name, "Unevictable:"))
            info.unevictable = bytes;
    }
    std::fclose(file);
    return any;
}

// Falls back to 4096 when sysconf fails, so the divisions by it never meet 0.
uint64_t pageSize()
{
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? uint64_t(size) : 4096;
}

} // namespace

bool ProcMemoryFigureSource::vmStatistics(VmStatistics& out)
{
    MemInfo info;
    if (!readMemInfo(info))
        return false;
    const uint64_t page = pageSize();
    out.pageSize = page;
    // Rounds down to whole pages: 16384 kB is 16777216 bytes, or 4096 pages of 4096 bytes.
    out.activePages = info.active / page;
    out.inactivePages = info.inactive / page;
    // Pages that can never be paged out are the nearest kin of wired pages.
    out.wiredPages = info.unevictable / page;
    out.freePages = info.free / page;
    return true;
}

uint64_t ProcMemoryFigureSource::residentBytes()
{
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    unsigned long long size = 0, resident = 0;
    // The second number in statm is the resident size in pages.
    const int read = std::fscanf(file, "%llu %llu", &size, &resident);
    std::fclose(file);
    return read == 2 ? uint64_t(resident) * pageSize() : 0;
}

uint64_t ProcMemoryFigureSource::physicalBytes()
{
    MemInfo info;
    return readMemInfo(info) ? info.total : 0;
}
