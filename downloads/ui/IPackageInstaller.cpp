/*
 * Keeps one process-wide installer behind a mutex and falls back to one that refuses everything.
 */
#include "downloads/ui/IPackageInstaller.h"

#include <mutex>

namespace {
class UnavailableInstaller : public IPackageInstaller {
public:
    bool available() const override { return false; }
    int install(const QString&) override { return -1; }
};

std::mutex& installerLock()
{
    static std::mutex lock;
    return lock;
}

// Callers hold installerLock() while they use the returned reference.
std::shared_ptr<IPackageInstaller>& installerSlot()
{
    static std::shared_ptr<IPackageInstaller> slot;
    return slot;
}
} // namespace

std::shared_ptr<IPackageInstaller> IPackageInstaller::current()
{
    std::lock_guard<std::mutex> hold(installerLock());
    // Also covers setCurrent(nullptr): the next call puts the default back.
    if (!installerSlot())
        installerSlot() = std::make_shared<UnavailableInstaller>();
    // The caller gets its own share, so replacing the installer during an installation does not
    // destroy the one at work.
    return installerSlot();
}

void IPackageInstaller::setCurrent(std::shared_ptr<IPackageInstaller> installer)
{
    std::lock_guard<std::mutex> hold(installerLock());
    installerSlot() = std::move(installer);
}
