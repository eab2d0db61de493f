/*
 * Turns a decoded message into an in-memory list of advertisements and deals them out to the slots
 * that have joined. The entry for a slot follows from two numbers, the slot's position in joining
 * order and an offset shared by the list, so moving the offset shifts all joined slots together.
 * The offset moves in advance(), reached from the list's own timer or from outside, which then has
 * each slot reset its width and repaint.
 */
#include "features/ads/AdList.h"

#include "platform/core/Clock.h"
#include "services/proto/ResourceMessages.h"
#include <algorithm>

namespace {
const double firstRotationSeconds = 3.0;
const double rotationSeconds = 5.0;
} // namespace

AdList::AdList(const QString& key, const sl* message, bool rotating, double r)
    : m_key(key)
    , m_rotating(rotating)
    , m_rotationTimer(this, &AdList::onRotationTimer)
{
    if (message) {
        for (int i = 0; i < message->items.size(); ++i) {
            const AdItem& item = message->items.get(i);
            AdEntry entry;
            entry.name = QString::fromUtf8(item.ad_name.toByteArray());
            entry.url = QString::fromUtf8(item.ad_url.toByteArray());
            entry.fileName = QString::fromUtf8(item.file_name.toByteArray());
            entry.offtime = item.offtime;
            const QByteArray logo = item.ad_logo.toByteArray();
            if (!logo.isEmpty())
                entry.logo = QImage::fromData(logo);
            m_entries.push_back(std::move(entry));
        }
    }
    // Rounds to the nearest index: with 4 entries, r = 0.3 gives int(1.7) = 1, while r = 0.9 gives
    // int(4.1) = 4, one past the end, which dataFor() turns into 0.
    m_current = int(0.5 + r * double(m_entries.size()));
}

AdList::~AdList()
{
    m_rotationTimer.stop();
}

const AdEntry* AdList::dataFor(const IAdSlot* slot)
{
    const int n = entryCount();
    if (n == 0)
        return nullptr;
    if (m_current < 0 || m_current >= n)
        m_current = 0;
    const auto it = std::find(m_slots.begin(), m_slots.end(), slot);
    if (it == m_slots.end())
        return nullptr;
    // More slots than entries wrap round the list rather than read past it.
    const int i = int(it - m_slots.begin());
    // With 3 entries and m_current 2, slot 0 shows entry 2 and slot 1 shows (1 + 2) % 3 = 0. The
    // pointer leads into m_entries and lives no longer than the list.
    return &m_entries[size_t((i + m_current) % n)];
}

void AdList::addSlot(IAdSlot* slot)
{
    if (!hasSlot(slot))
        m_slots.push_back(slot);
}

void AdList::removeSlot(IAdSlot* slot)
{
    m_slots.erase(std::remove(m_slots.begin(), m_slots.end(), slot), m_slots.end());
}

bool AdList::hasSlot(const IAdSlot* slot) const
{
    return std::find(m_slots.begin(), m_slots.end(), slot) != m_slots.end();
}

void AdList::startRotation()
{
    // A running timer is left alone, so a slot that joins late does not restart the first wait for
    // the others.
    if (m_rotating && !m_rotationTimer.isActive())
        m_rotationTimer.start(firstRotationSeconds, rotationSeconds);
}

void AdList::stopRotation()
{
    m_rotationTimer.stop();
}

void AdList::onRotationTimer(Timer<AdList>*)
{
    advance(false);
}

void AdList::advance(bool forced)
{
    const double now = platform::Clock::monotonic();
    const double since = now - m_lastAdvance;
    // An unforced call less than a second after the last move is dropped. An m_lastAdvance of 0
    // means no move yet, so the first call passes.
    if (!forced && m_lastAdvance > 0 && since > 0 && since < 1.0)
        return;
    m_lastAdvance = now;
    m_current += m_rotating ? 1 : m_step;
    // Running past the end restarts at 0 instead of keeping the remainder: 3 entries, position 2
    // and step 2 give 4 and then 0, not 1.
    if (m_current >= entryCount())
        m_current = 0;
    // Copied: a repaint may make a slot leave.
    const std::vector<IAdSlot*> showing = m_slots;
    for (IAdSlot* slot : showing) {
        slot->resetWidth();
        slot->repaint();
    }
}
