#pragma once
#include <QSet>
#include <QWebHistoryInterface>

// The engine's visited-link store: addresses the pages mark as visited.
// Installed once as the engine's history interface (engine thread).
class VisitedLinks : public QWebHistoryInterface {
public:
    static VisitedLinks& instance();
    bool historyContains(const QString& url) const override { return m_links.contains(url); }
    void addHistoryEntry(const QString& url) override { m_links.insert(url); }
    void clear() { m_links.clear(); }

private:
    VisitedLinks() = default;
    QSet<QString> m_links;
};
