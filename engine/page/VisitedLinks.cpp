#include "engine/page/VisitedLinks.h"

namespace {
// The engine deletes a replaced default interface that has no parent.
QObject& keeper()
{
    static QObject* owner = new QObject;
    return *owner;
}
}

VisitedLinks::VisitedLinks()
    : QWebHistoryInterface(&keeper())
{
}

VisitedLinks& VisitedLinks::instance()
{
    static VisitedLinks* links = [] {
        auto* made = new VisitedLinks;
        QWebHistoryInterface::setDefaultInterface(made);
        return made;
    }();
    return *links;
}

bool VisitedLinks::historyContains(const QString& url) const
{
    return m_counts.contains(url);
}

void VisitedLinks::addLink(const QString& currentAddress, const QString& link)
{
    if (link.isEmpty())
        return;
    QSet<QString>& set = m_sets[currentAddress];
    if (set.contains(link))
        return;
    set.insert(link);
    const bool known = m_counts.contains(link);
    ++m_counts[link];
    if (known)
        return;
    // Setting the interface again is the engine's one public way to forget
    // the visited states it keeps.
    forgetEngineStates();
}

void VisitedLinks::forgetEngineStates()
{
    QWebHistoryInterface::setDefaultInterface(nullptr);
    QWebHistoryInterface::setDefaultInterface(this);
}

bool VisitedLinks::containsUnder(const QString& currentAddress, const QString& link) const
{
    auto it = m_sets.constFind(currentAddress);
    return it != m_sets.constEnd() && it->contains(link);
}

void VisitedLinks::clear()
{
    m_sets.clear();
    m_counts.clear();
    forgetEngineStates();
}
