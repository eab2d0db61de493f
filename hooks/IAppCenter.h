#pragma once
#include <QString>

// The application center as the link hooks add to it; the own page
// features register it. Engine thread.
class IAppCenter {
public:
    virtual ~IAppCenter() = default;
    virtual int applicationCount() const = 0;
    // False when the id is held already or the application cannot be added.
    virtual bool addApp(const QString& id, const QString& address, const QString& name) = 0;

    static void setAppCenter(IAppCenter* center); // not owned; null removes it
    static IAppCenter* appCenter();
};
