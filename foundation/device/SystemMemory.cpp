/*
 * Turns raw figures from an IMemoryFigureSource into total, available, free and resident sizes,
 * and decides whether scripts may be compiled. The process-wide instance also caches its probes
 * for a writable bundle folder and executable memory. applyJitDecision joins both and records a
 * refusal in the environment, so it must run before the engine reads its options.
 */
#include "foundation/device/SystemMemory.h"

#include "foundation/device/SystemDevice.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr double kMiB = 1048576.0;
constexpr int64_t kJitNeedCap = 5 * 1048576;

int clampToInt(int64_t value)
{
    // Sizes beyond the int range saturate: 8 GiB becomes 2147483647.
    return static_cast<int>(std::clamp<int64_t>(value, 0, std::numeric_limits<int>::max()));
}

bool canMapExecutable()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    const size_t size = page > 0 ? size_t(page) : 4096;
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return false;
    // Maps a page writable, then switches it to executable, so it never has both rights at once. A
    // refusal by the system's policy shows up here.
    const bool ok = ::mprotect(memory, size, PROT_READ | PROT_EXEC) == 0;
    ::munmap(memory, size);
    return ok;
}

} // namespace

// With 1000 MiB used, 100 MiB resident and 200 MiB free, available is 200 + 0.4 x 900 = 560 MiB
// and total is 1200 MiB. With 100 MiB used and 200 MiB resident, available falls to 160 MiB.
void computeSystemMemoryInfo(const VmStatistics& stats, uint64_t residentBytes, int out[2])
{
    const int64_t page = int64_t(stats.pageSize);
    const int64_t used = page * int64_t(stats.activePages + stats.inactivePages + stats.wiredPages);
    const int64_t free = page * int64_t(stats.freePages);
    const int64_t resident = int64_t(residentBytes);
    int64_t available = free;
    if (used != resident)
        available = free + static_cast<int64_t>(double(used - resident) * 0.4);
    out[1] = clampToInt(available);
    out[0] = clampToInt(free + used);
}

bool jitWanted(int totalBytes, int availableBytes, bool executableMemoryAllowed)
{
    const double tenth = 0.1 * double(totalBytes);
    // A total of 40 MiB needs 4 MiB; from 50 MiB up the need stays at 5 MiB. Equality counts as
    // too little, so totals of 0 and 0 refuse as well.
    const int64_t need = tenth > double(kJitNeedCap) ? kJitNeedCap : static_cast<int64_t>(tenth);
    if (need >= int64_t(availableBytes))
        return false;
    return executableMemoryAllowed;
}

SystemMemory& SystemMemory::instance()
{
    // The bundle path is copied at the first call, so SystemDevice::setBundlePath must run earlier
    // to take effect here.
    static SystemMemory memory(nullptr, SystemDevice::instance().bundlePath());
    return memory;
}

SystemMemory::SystemMemory(IMemoryFigureSource* source, const QString& bundlePath)
    : m_source(source)
    , m_bundlePath(bundlePath)
{
}

void SystemMemory::setFigureSource(IMemoryFigureSource* source)
{
    std::lock_guard lock(m_mutex);
    m_source = source;
    m_physicalMB = 0;
}

IMemoryFigureSource& SystemMemory::source()
{
    // Read from an atomic without the mutex, because physicalMemoryMB calls this while holding it
    // and std::mutex cannot be locked twice by one thread.
    IMemoryFigureSource* source = m_source.load();
    return source ? *source : m_procSource;
}

bool SystemMemory::isBundleWritable()
{
    std::lock_guard lock(m_mutex);
    // -1 means not yet probed. The outcome is kept, so a later change of the folder's rights goes
    // unnoticed.
    if (m_bundleWritable == -1) {
        const QByteArray path = (m_bundlePath + QStringLiteral("/test.txt")).toLocal8Bit();
        FILE* file = std::fopen(path.constData(), "wb");
        m_bundleWritable = file ? 1 : 0;
        if (file)
            std::fclose(file);
    }
    return m_bundleWritable == 1;
}

bool SystemMemory::isExecutableMemoryAllowed()
{
    std::lock_guard lock(m_mutex);
    if (m_executableMemory == -1)
        m_executableMemory = canMapExecutable() ? 1 : 0;
    return m_executableMemory == 1;
}

int SystemMemory::getSystemMemoryInfo(int out[2])
{
    VmStatistics stats;
    if (!source().vmStatistics(stats))
        return 1;
    const uint64_t resident = static_cast<uint64_t>(residentMemoryMB() * kMiB);
    computeSystemMemoryInfo(stats, resident, out);
    return 1;
}

double SystemMemory::physicalMemoryMB()
{
    std::lock_guard lock(m_mutex);
    // A result of 0 is not kept as an answer, so the source is asked again next time.
    if (m_physicalMB == 0)
        m_physicalMB = static_cast<float>(source().physicalBytes()) / 1048576.0f;
    return m_physicalMB;
}

double SystemMemory::freeMemoryMB()
{
    VmStatistics stats;
    if (!source().vmStatistics(stats))
        return 0;
    return double(stats.freePages) * double(stats.pageSize) / kMiB;
}

double SystemMemory::residentMemoryMB()
{
    return double(source().residentBytes()) / kMiB;
}

bool applyJitDecision()
{
    // The static initializer runs once, even when several threads arrive together; later calls
    // return the stored answer.
    static const bool decision = [] {
        // The engine's own opt-out: the variable's presence turns the JIT off.
        bool on = std::getenv("JavaScriptCoreUseJIT") == nullptr;
        if (on) {
            // If the statistics fail, the zeros remain and jitWanted answers false.
            int figures[2] = {0, 0};
            SystemMemory& memory = SystemMemory::instance();
            memory.getSystemMemoryInfo(figures);
            on = jitWanted(figures[0], figures[1], memory.isExecutableMemoryAllowed());
        }
        // Only a refusal writes the variable; otherwise a value already in the environment stays.
        if (!on)
            ::setenv("JSC_useJIT", "false", 1);
        return on;
    }();
    return decision;
}
