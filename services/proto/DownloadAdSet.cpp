/*
 * Fills and empties the set, telling entries apart by address and not by content.
 */
#include "services/proto/DownloadAdSet.h"

#include <algorithm>

void DownloadAdSet::reset()
{
    m_attributes.clear();
    // Destroys the entries and also gives back the vector's storage, which clear() would keep;
    // pointers taken from entries() dangle afterwards.
    std::vector<std::unique_ptr<DownloadAdEntry>>().swap(m_entries);
}

void DownloadAdSet::setAttribute(const QString& key, const QString& value)
{
    if (key.isEmpty() || value.isEmpty())
        return;
    m_attributes.insert(key, value);
}

void DownloadAdSet::addEntry(std::unique_ptr<DownloadAdEntry> entry)
{
    if (!entry)
        return;
    const bool present = std::any_of(m_entries.begin(), m_entries.end(),
                                     [&](const auto& held) { return held.get() == entry.get(); });
    // Two unique_ptrs to one object would delete it twice, so the incoming one lets go.
    if (present) {
        entry.release(); // the set already owns it
        return;
    }
    m_entries.push_back(std::move(entry));
}
