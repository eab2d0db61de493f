/*
 * Splits a download into byte ranges and keeps count of what each has received. A plan starts as
 * one small probe range; plan replaces it once the size is known, with equal segments or a single
 * part. Progress is stored as one percent byte per part, from which replan and then
 * setPercentBytes restore a saved task.
 */
#include "downloads/engine/DownloadPart.h"

#include <algorithm>

void DownloadPart::init(uint64_t index, uint64_t size)
{
    m_start = m_current = index * size;
    // The end is inclusive: index 2 with size 307200 covers 614400 to 921599.
    m_end = m_start + size - 1;
    m_isBusy = false;
    m_percent = 0;
}

void DownloadPart::setRange(uint64_t a, uint64_t b)
{
    m_start = m_current = std::min(a, b);
    m_end = std::max(a, b);
    m_percent = 0;
}

uint8_t DownloadPart::percentAt(uint64_t current) const
{
    if (isOpenEnded() || current <= m_start)
        return 0;
    // Rounds down, so 100 is reached only when the last byte is in: 999 of 1000 gives 99.
    const uint64_t done = std::min(current, m_end + 1) - m_start;
    // 128-bit, so an 18-exabyte part still counts right.
    return uint8_t((unsigned __int128)done * 100 / length());
}

void DownloadPart::advance(uint64_t n)
{
    // Bytes beyond the part's end are not counted.
    m_current = std::min(m_current + std::min(n, remaining()), m_end + 1);
    m_percent = percentAt(m_current);
}

void DownloadPart::setPercent(uint8_t p)
{
    const uint64_t percent = std::min<uint64_t>(p, 100);
    m_percent = uint8_t(percent);
    if (isOpenEnded()) {
        // A percent of an unknown length gives no position, so the part starts over.
        m_current = m_start;
        return;
    }
    // Also rounds down: 379 of 1000 bytes are saved as 37 and resume at 370, so a few bytes are
    // fetched again but none are skipped.
    m_current = m_start + uint64_t((unsigned __int128)length() * percent / 100);
}

SegmentInfo::SegmentInfo()
{
    m_partList.push_back(std::make_unique<DownloadPart>());
    m_partList.front()->setRange(0, probeEnd);
}

bool SegmentInfo::isReady() const
{
    // m_segmentNum stays 0 until a plan is made, so the probe alone is not ready.
    return m_segmentNum != 0 && (m_isSegmentable || m_partList.size() == 1);
}

DownloadPart& SegmentInfo::firstPart()
{
    if (m_partList.empty())
        m_partList.push_back(std::make_unique<DownloadPart>());
    m_partList.resize(1);
    DownloadPart& part = *m_partList.front();
    part.m_isBusy = false;
    return part;
}

void SegmentInfo::planSegments(uint64_t size)
{
    if (m_segmentSize < minimumSegmentSize)
        m_segmentSize = defaultSegmentSize;
    DownloadPart& first = firstPart();
    if (size < m_segmentSize) {
        first.setRange(0, size - 1);
        m_segmentNum = 1;
        return;
    }
    // Rounds up: 1000000 bytes in segments of 307200 make 4 parts.
    m_segmentNum = (size + m_segmentSize - 1) / m_segmentSize;
    first.init(0, m_segmentSize);
    for (uint64_t i = 1; i < m_segmentNum; ++i) {
        auto part = std::make_unique<DownloadPart>();
        part->init(i, m_segmentSize);
        m_partList.push_back(std::move(part));
    }
    // The last part is cut to the real size, here 921600 to 999999.
    m_partList.back()->m_end = size - 1;
}

void SegmentInfo::plan(uint64_t size)
{
    m_firstOpen = 0;
    if (m_isSegmentable && size > 0) {
        planSegments(size);
        return;
    }
    // Not segmentable, or of unknown size: one part, open-ended when unknown.
    m_isSegmentable = false;
    firstPart().setRange(0, size > 0 ? size - 1 : DownloadPart::openEnd);
    m_segmentNum = 1;
}

void SegmentInfo::replan(uint64_t size)
{
    if (m_segmentSize != 0 && size == 0) {
        // Split once but size still unknown: probe again, as a new task does.
        const uint64_t segmentSize = m_segmentSize;
        *this = SegmentInfo();
        m_segmentSize = segmentSize;
        return;
    }
    m_partList.clear();
    m_isSegmentable = m_segmentSize != 0 && size != 0;
    plan(size);
}

QByteArray SegmentInfo::percentBytes() const
{
    QByteArray out;
    const size_t count = std::min<uint64_t>(m_partList.size(), m_segmentNum);
    for (size_t i = 0; i < count; ++i)
        out.append(char(m_partList[i]->m_percent));
    return out;
}

void SegmentInfo::setPercentBytes(const QByteArray& bytes)
{
    const size_t count = std::min<uint64_t>({ uint64_t(m_partList.size()), m_segmentNum, uint64_t(bytes.size()) });
    for (size_t i = 0; i < count; ++i)
        m_partList[i]->setPercent(uint8_t(bytes[int(i)]));
    m_firstOpen = 0;
}

size_t SegmentInfo::firstOpenPart()
{
    // A new plan may have fewer parts than the index remembers.
    if (m_firstOpen > m_partList.size())
        m_firstOpen = 0;
    while (m_firstOpen < m_partList.size() && m_partList[m_firstOpen]->isComplete())
        ++m_firstOpen;
    return m_firstOpen;
}
