#pragma once
#include <QString>
#include <memory>

// The system's installation service for application packages. This system has
// none: the default is unavailable and fails every installation.
class IPackageInstaller {
public:
    virtual ~IPackageInstaller() = default;
    virtual bool available() const = 0;
    // 0 on success, -1 on failure; called on a worker thread.
    virtual int install(const QString& path) = 0;

    // The installer in use (the default when none was set); tests plug a fake.
    static std::shared_ptr<IPackageInstaller> current();
    static void setCurrent(std::shared_ptr<IPackageInstaller> installer);
};
