#pragma once
#include "foundation/device/MemoryFigures.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// {total bytes, available bytes} from the host statistics and this process's
// resident size, computed in 64 bits and clamped to 0..INT32_MAX at the end.
// available = free + 0.4 × (used − resident), or free when the two are equal;
// a resident size above "used" lowers it instead of wrapping around.
void computeSystemMemoryInfo(const VmStatistics& stats, uint64_t residentBytes, int out[2]);

// Whether scripts may be compiled to machine code: off when a tenth of the
// total memory (at most 5 MiB) is not below the available memory, otherwise
// as executable memory allows.
bool jitWanted(int totalBytes, int availableBytes, bool executableMemoryAllowed);

// The memory figures and the runtime probes, each probe cached on first use.
class SystemMemory {
public:
    // The process's figures: /proc, the bundle folder of the device.
    static SystemMemory& instance();

    // A source of its own (not owned; null means /proc) and a bundle folder.
    SystemMemory(IMemoryFigureSource* source, const QString& bundlePath);

    // Replaces the figures' source (not owned; null means /proc) and forgets
    // the cached physical size; for tests that inject memory figures.
    void setFigureSource(IMemoryFigureSource* source);

    // Whether "test.txt" could be created in the bundle folder (left there).
    bool isBundleWritable();
    // Whether this process may map memory executable; asked once.
    bool isExecutableMemoryAllowed();
    // Fills {total, available}; always 1. A failed statistics call leaves out
    // untouched.
    int getSystemMemoryInfo(int out[2]);
    // Cached while not 0.
    double physicalMemoryMB();
    double freeMemoryMB();
    double residentMemoryMB();

private:
    IMemoryFigureSource& source();

    std::mutex m_mutex;
    std::atomic<IMemoryFigureSource*> m_source;
    ProcMemoryFigureSource m_procSource;
    QString m_bundlePath;
    int m_bundleWritable = -1;
    int m_executableMemory = -1;
    double m_physicalMB = 0;
};

// Takes the script compiler decision once per process, before the page engine
// starts: the engine reads it from its environment options. Without the
// engine's own "JavaScriptCoreUseJIT" opt-out it follows jitWanted over the
// process's figures. Answers the decision.
bool applyJitDecision();
