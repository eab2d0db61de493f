#pragma once
#include <cstdint>

// The host's virtual-memory statistics in pages, as the memory rules use them.
struct VmStatistics {
    uint64_t pageSize = 0;
    uint64_t activePages = 0;
    uint64_t inactivePages = 0;
    uint64_t wiredPages = 0;
    uint64_t freePages = 0;
};

// Where the memory figures come from; the system's one reads /proc, tests put
// in their own figures.
class IMemoryFigureSource {
public:
    virtual ~IMemoryFigureSource() = default;
    virtual bool vmStatistics(VmStatistics& out) = 0;
    // This process's resident size.
    virtual uint64_t residentBytes() = 0;
    // Memory usable by the application, 0 when unknown.
    virtual uint64_t physicalBytes() = 0;
};

// /proc/meminfo and /proc/self/statm.
class ProcMemoryFigureSource : public IMemoryFigureSource {
public:
    bool vmStatistics(VmStatistics& out) override;
    uint64_t residentBytes() override;
    uint64_t physicalBytes() override;
};
