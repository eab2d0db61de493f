#pragma once
#include "features/mynavi/MyNaviItem.h"
#include "features/mynavi/NaviIconRequester.h"
#include "foundation/thread/Timer.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The navigation start page's ten slots and the ranked visit list: a slot
// is fixed (its own site) or automatic (the next ranked entry). Visits
// re-rank the list, every change asks for missing icons and saves
// "MyNaviConfig" 3 s later. One model per process; engine thread only.
class MyNaviModel : public INaviIconClient {
public:
    static constexpr int kSlotCount = 10;
    static constexpr int kRankedLimit = 25;

    // Made on first use over the data root's navigation folder.
    static MyNaviModel& instance();
    // A model over a folder (tests); loads it at once.
    explicit MyNaviModel(const QString& folder);
    ~MyNaviModel() override;

    // The entry a slot shows; null for an empty slot or one outside 0..9.
    const MyNaviItem* itemAt(int slot) const;
    // Slot or -1 (slot above 9, or the url is already a slot's).
    int addItem(int slot, const QString& url, const QString& title, bool replace);
    int modifyItem(int slot, const QString& url, const QString& title);
    void removeItem(int slot);
    void lockItem(int slot);
    void unlockItem(int slot);
    void clearHistory();
    void recordVisit(const QString& url, const QString& title);

    // The slot of the item last clicked or long-pressed.
    int lastClickedSlot = 0;

    const std::vector<MyNaviItem>& ranked() const { return m_ranked; }
    const MyNaviItem& slot(int index) const { return m_slots[index]; }
    int requestsToday() const { return m_requestsToday; }
    int dayStart() const { return m_dayStart; }
    int lastDecay() const { return m_lastDecay; }
    QString configPath() const { return m_folder + QStringLiteral("MyNaviConfig"); }
    QString folder() const { return m_folder; }
    NaviIconRequester& icons() { return *m_icons; }

    // Writes the file now (the save timer's work).
    bool save();
    bool savePending() const { return m_saveTimer.isActive(); }
    // Told after every change: the page repaints its slots.
    void setChangeListener(std::function<void()> listener) { m_changed = std::move(listener); }

    // INaviIconClient
    void onIconReceived(const QString& url, const QByteArray& bytes) override;
    void countRequest() override { ++m_requestsToday; }

private:
    int rankIndexOfSlot(int slot) const;
    static int findUrl(const std::vector<MyNaviItem>& list, const QString& url);
    static int findSite(const std::vector<MyNaviItem>& list, const QString& url);
    int insertRanked(const MyNaviItem& item, bool append);
    void removeRanked(int position, bool removeIcon);
    void notifyChanged();
    void load();
    void readConfig();
    void decayScores();
    void saveTimerFired(Timer<MyNaviModel>*);

    QString m_folder;
    std::vector<MyNaviItem> m_slots;
    std::vector<MyNaviItem> m_ranked;
    std::unique_ptr<NaviIconRequester> m_icons;
    Timer<MyNaviModel> m_saveTimer;
    int m_requestsToday = 0;
    int m_dayStart = 0;
    int m_lastDecay = 0;
    std::function<void()> m_changed;
};
