#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QWebHistoryInterface>

// The engine's visited-link store, one per process (the engine's history
// interface): for each current address (the page that held the link) the
// link addresses recorded under it. An address counts as visited when any
// set holds it. Clicked links are also kept with ".click" appended. The
// engine's own history entries go under the empty address. Engine thread.
class VisitedLinks : public QWebHistoryInterface {
public:
    static VisitedLinks& instance();

    bool historyContains(const QString& url) const override;
    void addHistoryEntry(const QString& url) override { addLink(QString(), url); }

    // Adds a link under a current address; a new address makes the engine
    // ask again for every link's visited state.
    void addLink(const QString& currentAddress, const QString& link);
    bool containsUnder(const QString& currentAddress, const QString& link) const;
    bool hasLinksUnder(const QString& currentAddress) const { return m_sets.contains(currentAddress); }
    void clear();

private:
    VisitedLinks();
    void forgetEngineStates();
    QHash<QString, QSet<QString>> m_sets;
    QHash<QString, int> m_counts; // how many sets hold an address
};
