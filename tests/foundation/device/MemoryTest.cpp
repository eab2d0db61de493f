/*
 * Checks the memory figures, the decisions built on them and the release of caches. Page counts go
 * in through a fake source or as plain arguments, so the arithmetic can be checked with exact
 * numbers on any machine. The later tests work on the process-wide MemoryPressure instance, so
 * each one that changes its thresholds or registers a cache control puts things back before it
 * ends. Otherwise the next test in the same process would start from altered state.
 */
#include "foundation/device/MemoryPressure.h"
#include "foundation/device/SystemMemory.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kMiB = 1048576;

// Figures the test sets; the statistics call fails while ok is false.
class FakeFigures : public IMemoryFigureSource {
public:
    bool vmStatistics(VmStatistics& out) override
    {
        // On failure out is not written, so a caller that ignored the return value would work with
        // whatever it held before.
        if (ok)
            out = stats;
        return ok;
    }
    uint64_t residentBytes() override { return resident; }
    uint64_t physicalBytes() override { return physical; }

    bool ok = true;
    VmStatistics stats;
    uint64_t resident = 0;
    uint64_t physical = 0;
};

// At 4096 bytes a page, one MiB is 256 pages. The used part is split between active and inactive
// pages, with inactive taken as the remainder so that the two always add up to usedMiB.
VmStatistics pagesOf(uint64_t usedMiB, uint64_t freeMiB)
{
    VmStatistics s;
    s.pageSize = 4096;
    s.activePages = usedMiB * 256 / 2;
    s.inactivePages = usedMiB * 256 - s.activePages;
    s.freePages = freeMiB * 256;
    return s;
}

TEST(SystemMemoryInfo, AvailableAddsFortyPercentOfWhatOthersUse)
{
    struct Case {
        const char* name;
        uint64_t usedMiB, freeMiB, residentMiB;
        int64_t total, available;
    };
    // Available is free plus 40% of used minus resident. With 100 used, 50 free and 20 resident
    // that is 50 + 0.4 * 80 = 82 MiB. With 150 resident the difference is -50, which takes 20 off
    // and gives 30, so the subtraction has to be signed. In the fourth row 5 - 156 is below zero
    // and becomes 0.
    const Case cases[] = {
        {"resident below used", 100, 50, 20, 150LL * kMiB, 50LL * kMiB + 32LL * kMiB},
        {"resident equals used", 100, 50, 100, 150LL * kMiB, 50LL * kMiB},
        {"resident above used lowers, never wraps", 100, 50, 150, 150LL * kMiB, 30LL * kMiB},
        {"resident far above used clamps at 0", 10, 5, 400, 15LL * kMiB, 0},
        {"large figures clamp at the int range", 4096, 4096, 0, std::numeric_limits<int>::max(),
            std::numeric_limits<int>::max()},
    };
    for (const Case& c : cases) {
        int out[2] = {-1, -1};
        computeSystemMemoryInfo(pagesOf(c.usedMiB, c.freeMiB), c.residentMiB * kMiB, out);
        EXPECT_EQ(out[0], c.total) << c.name;
        EXPECT_EQ(out[1], c.available) << c.name;
    }
}

TEST(SystemMemoryInfo, FailedStatisticsLeaveTheOutputUntouched)
{
    FakeFigures figures;
    figures.ok = false;
    SystemMemory memory(&figures, QString());
    // These values match no real result, so any write to the array on the failure path would show.
    int out[2] = {7, 9};
    EXPECT_EQ(memory.getSystemMemoryInfo(out), 1);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 9);
    EXPECT_EQ(memory.freeMemoryMB(), 0);
}

TEST(SystemMemoryInfo, PhysicalMemoryIsCachedOnceNonZero)
{
    FakeFigures figures;
    SystemMemory memory(&figures, QString());
    // A zero reading is not kept, so the source is asked again and 512 is picked up. From then on
    // the stored value wins over the source's 1024.
    EXPECT_EQ(memory.physicalMemoryMB(), 0);
    figures.physical = 512ULL * kMiB;
    EXPECT_EQ(memory.physicalMemoryMB(), 512);
    figures.physical = 1024ULL * kMiB;
    EXPECT_EQ(memory.physicalMemoryMB(), 512);
    figures.resident = 3 * kMiB;
    EXPECT_EQ(memory.residentMemoryMB(), 3);
}

TEST(JitDecision, TenthOfTotalCappedAtFiveMiBMustStayBelowAvailable)
{
    struct Case {
        int totalMiB, availableBytes;
        bool executable, expected;
    };
    // The bar is a tenth of the total, at most 5 MiB, and available must be strictly above it. A
    // total of 40 MiB gives a bar of 4 MiB, while 200 MiB would give 20 and is capped at 5. With
    // both figures at 0 the comparison 0 < 0 fails, so the answer is no.
    const Case cases[] = {
        {40, 5 * kMiB, true, true},
        {40, 5 * kMiB, false, false},
        {200, 4 * kMiB, true, false},
        {200, 5 * kMiB, true, false},      // equal to the cap
        {200, 5 * kMiB + 1, true, true},
        {40, 4 * kMiB, true, false},       // equal to a tenth
        {0, 0, true, false},               // failed statistics
    };
    for (const Case& c : cases)
        EXPECT_EQ(jitWanted(c.totalMiB * kMiB, c.availableBytes, c.executable), c.expected)
            << c.totalMiB << " MiB total, " << c.availableBytes << " available";
}

TEST(BundleProbe, AnswersFromItsCacheAfterTheFirstProbe)
{
    testsupport::TempDir bundle;
    SystemMemory memory(nullptr, QString::fromStdString(bundle.path()));
    EXPECT_TRUE(memory.isBundleWritable());
    const std::string probe = bundle.file("test.txt");
    EXPECT_TRUE(std::filesystem::exists(probe));
    // The file goes first because remove() deletes only an empty directory. With the folder gone a
    // new probe could not succeed, so the second true must come from the stored answer.
    std::filesystem::remove(probe);
    std::filesystem::remove(bundle.path());
    EXPECT_TRUE(memory.isBundleWritable());

    SystemMemory missing(nullptr, QString::fromStdString(bundle.path() + "absent"));
    EXPECT_FALSE(missing.isBundleWritable());
}

TEST(MemoryLow, ResidentAgainstHalfOfPhysicalAndTheCeiling)
{
    const MemoryThresholds tablet;
    struct Case {
        double resident, physical;
        bool low;
    };
    // The rows fit this rule: low when resident is above both 100 and half of physical, or above
    // 150 whatever the physical size. So 90 of 128 is not low although it exceeds half, and 151 of
    // 1024 is low although it is far below half.
    const Case cases[] = {
        {120, 256, false}, {160, 256, true}, {90, 128, false}, {101, 128, true},
        {100, 128, false}, {150, 1024, false}, {151, 1024, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isMemoryLow(c.resident, c.physical, tablet), c.low) << c.resident << " of " << c.physical;

    const MemoryThresholds desktop {1024, 1536};
    EXPECT_FALSE(isMemoryLow(1500, 8192, desktop));
    EXPECT_TRUE(isMemoryLow(1600, 8192, desktop));
    EXPECT_TRUE(isMemoryLow(1100, 2048, desktop));
}

TEST(MemoryLow, SufficientForAnyKindButZero)
{
    MemoryPressure& pressure = MemoryPressure::instance();
    const MemoryThresholds saved = pressure.thresholds();
    // Any reading is above -1, so memory counts as low on every machine. The huge limits further
    // down force the opposite, and neither result depends on the real usage.
    pressure.setThresholds({-1, -1});
    EXPECT_TRUE(isMemoryLow());
    EXPECT_TRUE(isMemoryLowForCache());
    EXPECT_FALSE(isMemorySufficient(0));
    EXPECT_TRUE(isMemorySufficient(2));
    pressure.setThresholds({1e12, 1e12});
    EXPECT_TRUE(isMemorySufficient(0));
    pressure.setThresholds(saved);
}

TEST(CacheCapacity, ShareByBandWithAFloorOfFiveMiB)
{
    // The share grows with what is available: 15% at 8, 10 and 30 MiB, 20% at 50 and 60, 25% at
    // 100 and 30% at 200. At 30 MiB the 4.5 MiB share is raised to 5, but at 8 and 10 MiB the
    // floor is not applied, as it would take half or more of what is left.
    const std::pair<int, int> cases[] = {
        {60 * kMiB, 12 * kMiB},
        {30 * kMiB, 5 * kMiB},
        {8 * kMiB, int(8.0 * kMiB * 0.15)},
        {10 * kMiB, int(10.0 * kMiB * 0.15)},
        {50 * kMiB, 10 * kMiB},
        {100 * kMiB, 25 * kMiB},
        {200 * kMiB, 60 * kMiB},
        {0, 0},
    };
    for (const auto& [available, capacity] : cases)
        EXPECT_EQ(cacheCapacityForAvailableMemory(available), capacity) << available;
}

class RecordingCaches : public IEngineCacheControl {
public:
    void pruneDecodedData() override { calls.push_back("decoded"); }
    void pruneNow() override { calls.push_back("now"); }
    void releasePageCache() override { calls.push_back("pages"); }
    std::vector<std::string> calls;
};

TEST(CacheRelease, GoesThroughTheRegisteredControl)
{
    pruneMemoryCache();  // nothing registered: nothing happens
    RecordingCaches caches;
    MemoryPressure::instance().setCacheControl(&caches);
    pruneMemoryCacheNow();
    pruneMemoryCache();
    releasePageCacheAndPrune();
    // The instance holds a pointer to a local object, so it has to be cleared before caches goes
    // out of scope. The last two entries expected below both come from releasePageCacheAndPrune,
    // pages first.
    MemoryPressure::instance().setCacheControl(nullptr);
    EXPECT_EQ(caches.calls, (std::vector<std::string> {"now", "decoded", "pages", "now"}));
}

} // namespace
