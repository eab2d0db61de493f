/*
 * Keeps observers in a map under rising ids, so that a post finds them in the order they were
 * added, and calls them only after the search is done.
 */
#include "platform/ui/NotificationCenter.h"

#include <vector>

namespace ui {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

int NotificationCenter::addObserver(const QString& name, Observer observer, const void* owner)
{
    int id = m_next++;
    m_observers.emplace(id, Entry { name, std::move(observer), owner });
    return id;
}

void NotificationCenter::removeObserver(int id) { m_observers.erase(id); }

void NotificationCenter::removeObserversOf(const void* owner)
{
    // A null owner matches the observers added without one and removes them all.
    for (auto it = m_observers.begin(); it != m_observers.end();)
        it = it->second.owner == owner ? m_observers.erase(it) : std::next(it);
}

void NotificationCenter::post(const QString& name, const QVariant& object, const QVariantMap& userInfo,
                              const void* sender)
{
    Notification n { name, object, sender, userInfo };
    // Observers may remove themselves (or others) while being told.
    std::vector<int> ids;
    for (auto& [id, entry] : m_observers) {
        if (entry.name == name)
            ids.push_back(id);
    }
    for (int id : ids) {
        auto it = m_observers.find(id);
        // Removed by an earlier observer of this post, so no longer told.
        if (it == m_observers.end())
            continue;
        // The copy keeps the callable alive when the observer removes its own entry while it runs.
        Observer copy = it->second.observer;
        copy(n);
    }
}

} // namespace ui
