#pragma once
#include "browserdata/agents/SharedHistoryModel.h"
#include "browserdata/agents/BookmarkEntry.h"

#include <optional>
#include <vector>

using HistoryItemList = std::vector<platform::RefPtr<HistoryEntry>>;

// The screens' and pages' way to the history store. Main thread only.
class HistoryAgent : public platform::RefCounted {
public:
    // The shared agent, made when there is none; it lives while a caller
    // holds it.
    static platform::RefPtr<HistoryAgent> standardHistoryAgent();
    ~HistoryAgent() override;

    void loadHistory() { }
    void flush() { }
    // Class type 1 goes to the read-mode list, any other to the visits.
    void addHistory(const HistoryEntry& item);
    void clear();
    // Nil when the list is empty.
    std::optional<HistoryItemList> generalItems() const;
    std::optional<HistoryItemList> readModeItems() const;
    static platform::RefPtr<HistoryEntry> findItemWithUrl(const QString& url, const HistoryItemList& items);

    HistoryModel* model() const { return m_shared ? m_shared->model() : nullptr; }

private:
    HistoryAgent();
    platform::RefPtr<SharedHistoryModel> m_shared;
};
