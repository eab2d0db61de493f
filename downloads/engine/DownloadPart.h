#pragma once
#include <QByteArray>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

// One byte range of a download. m_current is the next byte to fetch and runs
// from m_start up to m_end + 1; the part is complete once it passed m_end.
struct DownloadPart {
    // The end of a part whose length is unknown: the body's end closes it.
    static constexpr uint64_t openEnd = std::numeric_limits<uint64_t>::max() - 1;

    bool m_isBusy = false;
    uint64_t m_start = 0;
    uint64_t m_current = 0;
    uint64_t m_end = 0;
    uint8_t m_percent = 0;

    void init(uint64_t index, uint64_t size);
    void setRange(uint64_t a, uint64_t b);
    void advance(uint64_t n);
    void setPercent(uint8_t p);
    bool isComplete() const { return m_current > m_end; }
    bool isOpenEnded() const { return m_end == openEnd; }
    uint64_t length() const { return m_end - m_start + 1; }
    // Bytes still wanted (0 once complete).
    uint64_t remaining() const { return isComplete() ? 0 : m_end + 1 - m_current; }
    // The percent a part would have with its next byte at `current`.
    uint8_t percentAt(uint64_t current) const;
};

// The plan that splits a download into parts.
struct SegmentInfo {
    static constexpr uint64_t defaultSegmentSize = 307200;
    static constexpr uint64_t minimumSegmentSize = 102400;
    static constexpr uint64_t probeEnd = 1023;

    SegmentInfo();

    bool m_isSegmentable = true;
    uint64_t m_segmentSize = defaultSegmentSize;
    uint64_t m_segmentNum = 0;
    std::vector<std::unique_ptr<DownloadPart>> m_partList;
    // Every part before this index is complete: where the search for a free
    // part starts, so it does not walk the finished parts of a long plan
    // again for every part. Back to 0 wherever a part can lose bytes.
    size_t m_firstOpen = 0;

    bool isReady() const;
    // Plans the parts for a size (0: unknown).
    void plan(uint64_t size);
    // Rebuilds the plan of a loaded task.
    void replan(uint64_t size);
    // One byte per part, its percent, for the first min(parts, m_segmentNum) parts.
    QByteArray percentBytes() const;
    void setPercentBytes(const QByteArray& bytes);
    // The first part that is not complete (m_partList.size() when none);
    // moves m_firstOpen on.
    size_t firstOpenPart();

private:
    void planSegments(uint64_t size);
    DownloadPart& firstPart();
};
