#include "platform/core/LibraryPages.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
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

struct Range {
    uintptr_t start = 0, end = 0;
};

// The relocated part is read-only after loading but holds this process's
// own copies: handing it back would bring the file's bytes back instead.
Range relocatedPart(const dl_phdr_info& info)
{
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info.dlpi_phdr[i];
        if (h.p_type == PT_GNU_RELRO)
            return { info.dlpi_addr + h.p_vaddr, info.dlpi_addr + h.p_vaddr + h.p_memsz };
    }
    return {};
}

// A segment of data straight from the file, never written.
bool readOnlyData(const ElfW(Phdr)& h)
{
    return h.p_type == PT_LOAD && (h.p_flags & (PF_W | PF_X)) == 0 && h.p_filesz >= h.p_memsz;
}

int releaseIn(dl_phdr_info* info, size_t, void* data)
{
    auto& search = *static_cast<Search*>(data);
    if (!info->dlpi_name || !std::strstr(info->dlpi_name, search.namePart) || hasTextRelocations(*info))
        return 0;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const Range relocated = relocatedPart(*info);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& h = info->dlpi_phdr[i];
        if (!readOnlyData(h))
            continue;
        // Whole pages inside the segment only.
        const uintptr_t start = (info->dlpi_addr + h.p_vaddr + page - 1) & ~(page - 1);
        const uintptr_t end = (info->dlpi_addr + h.p_vaddr + h.p_filesz) & ~(page - 1);
        if (end <= start || overlaps(start, end, relocated.start, relocated.end))
            continue;
        if (madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0)
            search.released += end - start;
    }
    return 0;
}

// The address a dynamic entry names: the loader has made most absolute
// already, the rest are offsets from the object's base.
uintptr_t dynamicAddress(const dl_phdr_info& info, uintptr_t value)
{
    return value < info.dlpi_addr ? info.dlpi_addr + value : value;
}

// Each table is handed back only where it lies in a read-only data segment,
// outside the relocated part, of an object without text relocations: pages
// never written, so whatever is read again comes back from the file as it was.
int releaseTablesIn(dl_phdr_info* info, size_t, void* data)
{
    auto& released = *static_cast<size_t*>(data);
    if (hasTextRelocations(*info))
        return 0;
    const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    const Range relocated = relocatedPart(*info);
    const ElfW(Dyn)* dynamic = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    }
    if (!dynamic)
        return 0;
    struct Table {
        uintptr_t start = 0;
        size_t size = 0;
    } rela, rel, plt;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_RELA: rela.start = dynamicAddress(*info, d->d_un.d_ptr); break;
        case DT_RELASZ: rela.size = d->d_un.d_val; break;
        case DT_REL: rel.start = dynamicAddress(*info, d->d_un.d_ptr); break;
        case DT_RELSZ: rel.size = d->d_un.d_val; break;
        case DT_JMPREL: plt.start = dynamicAddress(*info, d->d_un.d_ptr); break;
        case DT_PLTRELSZ: plt.size = d->d_un.d_val; break;
        default: break;
        }
    }
    for (const Table& table : { rela, rel, plt }) {
        if (!table.start || !table.size)
            continue;
        const uintptr_t start = (table.start + page - 1) & ~(page - 1);
        const uintptr_t end = (table.start + table.size) & ~(page - 1);
        if (end <= start || overlaps(start, end, relocated.start, relocated.end))
            continue;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr)& h = info->dlpi_phdr[i];
            const uintptr_t segment = info->dlpi_addr + h.p_vaddr;
            if (!readOnlyData(h) || start < segment || end > segment + h.p_filesz)
                continue;
            if (madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED) == 0)
                released += end - start;
            break;
        }
    }
    return 0;
}

} // namespace

size_t releaseRelocationTables()
{
    size_t released = 0;
    dl_iterate_phdr(releaseTablesIn, &released);
    return released;
}

size_t releaseLibraryDataPages(const char* namePart)
{
    Search search { namePart, 0 };
    dl_iterate_phdr(releaseIn, &search);
    return search.released;
}

} // namespace platform
