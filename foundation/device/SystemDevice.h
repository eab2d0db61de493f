#pragma once
#include <QSizeF>
#include <QString>
#include <mutex>

// The device facts the system asks the platform for: the operating-system
// version and machine model a tablet reports, its unique identifier, the
// network interface whose address stands in for it, the bundle folder and the
// main screen. On this platform the version and the model are stand-ins that
// the settings can replace; the identifier is the machine id when there is one.
class SystemDevice {
public:
    static SystemDevice& instance();

    QString systemVersion() const;
    void setSystemVersion(const QString& version);
    QString machineModel() const;
    void setMachineModel(const QString& model);
    // Empty when the platform has none.
    QString uniqueIdentifier() const;
    void setUniqueIdentifier(const QString& identifier);
    QString networkInterfaceName() const;
    void setNetworkInterfaceName(const QString& name);
    // The folder that holds "res/": the executable's folder unless set.
    QString bundlePath() const;
    void setBundlePath(const QString& path);
    QSizeF screenSize() const;
    void setScreenSize(const QSizeF& size);

    // The version as a number, read once and cached until the version is set.
    float osVersionNumber();
    // The screen size as first asked for; kept for the process.
    QSizeF cachedScreenSize();

private:
    SystemDevice();

    mutable std::mutex m_mutex;
    QString m_systemVersion;
    QString m_machineModel;
    QString m_uniqueIdentifier;
    QString m_interfaceName;
    QString m_bundlePath;
    QSizeF m_screenSize;
    float m_osVersion = -1.0f;
    bool m_screenCached = false;
    QSizeF m_cachedScreen;
};
