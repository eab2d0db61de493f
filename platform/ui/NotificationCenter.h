#pragma once
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <map>

namespace ui {

struct Notification {
    QString name;
    // The posted object (a dictionary for the tap-and-hold notice) and the sender.
    QVariant object;
    const void* sender = nullptr;
    QVariantMap userInfo;
};

// Named notifications delivered at once, on the posting thread, to the
// observers of that name in the order they were added. Main thread only.
class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // owner groups observers for removal; returns an id (never 0).
    int addObserver(const QString& name, Observer observer, const void* owner = nullptr);
    void removeObserver(int id);
    void removeObserversOf(const void* owner);

    void post(const QString& name, const QVariant& object = {}, const QVariantMap& userInfo = {},
              const void* sender = nullptr);

private:
    struct Entry {
        QString name;
        Observer observer;
        const void* owner;
    };
    std::map<int, Entry> m_observers;
    int m_next = 1;
};

} // namespace ui
