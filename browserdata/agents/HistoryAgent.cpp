/*
 * Passes visits to the shared history model and turns its records into entries for the screens.
 * One agent is shared through s_shared, a plain pointer that the destructor resets, while callers'
 * references keep the agent alive. Lists are built anew on each request, with icons looked up and
 * day classes worked out at that moment, so a caller's list does not follow later changes.
 */
#include "browserdata/agents/HistoryAgent.h"

#include "browserdata/agents/FaviconLookup.h"
#include "platform/core/Clock.h"

namespace {
HistoryAgent* s_shared = nullptr;

QString orEmpty(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// Seen from now, so a list kept across midnight still groups by day.
int dayClassNow(const HistoryRecord& record)
{
    const int now = historyDayClass(record.time, platform::Clock::now());
    // A negative answer falls back on the day class stored in the record; 0 and above is used as
    // it is.
    return now < 0 ? record.timeType : now;
}
}

platform::RefPtr<HistoryAgent> HistoryAgent::standardHistoryAgent()
{
    if (!s_shared)
        s_shared = new HistoryAgent;
    return platform::RefPtr<HistoryAgent>(s_shared);
}

HistoryAgent::HistoryAgent()
    : m_shared(SharedHistoryModel::acquire())
{
}

HistoryAgent::~HistoryAgent()
{
    // Clears the pointer so that the next request makes a new agent and does not return a deleted
    // one.
    if (s_shared == this)
        s_shared = nullptr;
}

void HistoryAgent::addHistory(const HistoryEntry& item)
{
    HistoryModel* history = model();
    if (!history)
        return;
    // Only the read-mode list keeps the address the page was read from. The entry's icon and tag
    // are not passed on.
    if (item.classType() == 1)
        history->addReadModeHistory(item.title(), item.url(), item.oldUrl());
    else
        history->addHistory(item.title(), item.url());
}

void HistoryAgent::clear()
{
    if (HistoryModel* history = model())
        history->clear();
}

std::optional<HistoryItemList> HistoryAgent::generalItems() const
{
    HistoryModel* history = model();
    if (!history || history->generalItems().empty())
        return std::nullopt;
    HistoryItemList items;
    for (const auto& record : history->generalItems()) {
        // A null address or name becomes "" for the entry, while the icon lookup gets the address
        // as stored.
        auto item = HistoryEntry::historyWithURL(orEmpty(record->url), orEmpty(record->name),
                                                  favoriteIconForUrl(record->url));
        item->setTimeType(dayClassNow(*record));
        item->setClassType(0);
        items.push_back(item);
    }
    return items;
}

std::optional<HistoryItemList> HistoryAgent::readModeItems() const
{
    HistoryModel* history = model();
    if (!history || history->readModeItems().empty())
        return std::nullopt;
    HistoryItemList items;
    for (const auto& record : history->readModeItems()) {
        auto item = HistoryEntry::historyWithURL(orEmpty(record->url), orEmpty(record->name),
                                                  favoriteIconForUrl(record->url));
        item->setTimeType(dayClassNow(*record));
        item->setClassType(1);
        items.push_back(item);
    }
    return items;
}

platform::RefPtr<HistoryEntry> HistoryAgent::findItemWithUrl(const QString& url, const HistoryItemList& items)
{
    // Exact comparison, and the first match in list order wins when an address occurs twice.
    for (const auto& item : items) {
        if (item->url() == url)
            return item;
    }
    return nullptr;
}
