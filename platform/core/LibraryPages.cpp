#include "platform/core/LibraryPages.h"

#include <cstdint>
#include <cstring>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {

struct Search {
    const char* namePart;
    size_t released;
};

bool overlaps(uintptr_t a, uintptr_t aEnd, uintptr_t b, uintptr_t bEnd)
{
    return a < bEnd && b < aEnd;
}

// A library with text relocations had its read-only segments written at load.
bool hasTextRelocations(const dl_phdr_info& info)
{
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info.dlpi_phdr[i];
        if (h.p_type != PT_DYNAMIC)
            continue;
        for (auto* d = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + h.p_vaddr); d->d_tag != DT_NULL; ++d) {
            if (d->d_tag == DT_TEXTREL || (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL)))
                return true;
        }
    }
    return false;
}

int releaseIn(dl_phdr_info* info, size_t, void* data)
{
    auto& search = *static_cast<Search*>(data);
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, search.namePart) || hasTextRelocations(*info))
        return 0;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    // The relocated part is read-only after loading but holds this process's
    // own copies: handing it back would bring the file's bytes back instead.
    uintptr_t relroStart = 0, relroEnd = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (h.p_type == PT_GNU_RELRO) {
            relroStart = info->dlpi_addr + h.p_vaddr;
            relroEnd = relroStart + h.p_memsz;
        }
    }
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (h.p_type != PT_LOAD || (h.p_flags & (PF_W | PF_X)) != 0 || h.p_filesz < h.p_memsz)
            continue;
        // Whole pages inside the segment only.
        const uintptr_t start = (info->dlpi_addr + h.p_vaddr + page - 1) & ~(page - 1);
        const uintptr_t end = (info->dlpi_addr + h.p_vaddr + h.p_filesz) & ~(page - 1);
        if (end <= start || overlaps(start, end, relroStart, relroEnd))
            continue;
        if (madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0)
            search.released += end - start;
    }
    return 0;
}

} // namespace

size_t releaseLibraryDataPages(const char* namePart)
{
    Search search { namePart, 0 };
    dl_iterate_phdr(releaseIn, &search);
    return search.released;
}

} // namespace platform
