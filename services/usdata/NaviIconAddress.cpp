/*
 * Holds one address behind a mutex; the getter copies it under the lock, so callers keep no
 * reference to it.
 */
#include "services/usdata/NaviIconAddress.h"
#include <mutex>

namespace {
std::mutex s_mutex;
QString& storedAddress()
{
    static QString address;
    return address;
}
} // namespace

QString naviIconServerAddress()
{
    std::lock_guard lock(s_mutex);
    return storedAddress();
}

void setNaviIconServerAddress(const QString& address)
{
    std::lock_guard lock(s_mutex);
    storedAddress() = address;
}
