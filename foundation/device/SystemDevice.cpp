/*
 * Holds the device facts in one process-wide object, filled with defaults at construction and
 * replaceable through the setters. One mutex guards them, and the getters return copies made under
 * it. Two values are derived lazily: the numeric version, which setSystemVersion resets, and the
 * cached screen size, which nothing resets.
 */
#include "foundation/device/SystemDevice.h"

#include <QFile>
#include <QFileInfo>

namespace {

QString readMachineId()
{
    QFile file(QStringLiteral("/etc/machine-id"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Trimming removes the line end, which would otherwise become part of the identifier.
    return QString::fromLatin1(file.readLine(256)).trimmed();
}

QString executableFolder()
{
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // Resolves the link to the real binary; an unresolved link gives an empty folder.
    return exe.canonicalFilePath().isEmpty() ? QString() : QFileInfo(exe.canonicalFilePath()).absolutePath();
}

// The leading decimal number of the text, 0 when there is none.
float leadingFloat(const QString& text)
{
    const QString t = text.trimmed();
    int end = 0;
    bool dot = false;
    if (end < t.size() && (t[end] == '+' || t[end] == '-'))
        ++end;
    // Stops at a second dot or any other character, so "4.3.1" gives 4.3. A text without leading
    // digits leaves nothing to convert and gives 0.
    while (end < t.size() && (t[end].isDigit() || (t[end] == '.' && !dot))) {
        dot = dot || t[end] == '.';
        ++end;
    }
    bool ok = false;
    const float value = t.left(end).toFloat(&ok);
    return ok ? value : 0.0f;
}

} // namespace

SystemDevice& SystemDevice::instance()
{
    static SystemDevice device;
    return device;
}

// The machine id and the executable's folder are read once, here; only the setters change them
// afterwards.
SystemDevice::SystemDevice()
    : m_systemVersion(QStringLiteral("4.3"))
    , m_machineModel(QStringLiteral("iPad2,1"))
    , m_uniqueIdentifier(readMachineId())
    , m_interfaceName(QStringLiteral("en0"))
    , m_bundlePath(executableFolder())
    , m_screenSize(768, 1024)
{
}

QString SystemDevice::systemVersion() const
{
    std::lock_guard lock(m_mutex);
    return m_systemVersion;
}

void SystemDevice::setSystemVersion(const QString& version)
{
    std::lock_guard lock(m_mutex);
    m_systemVersion = version;
    // -1 marks the number as not yet derived, so the next osVersionNumber call parses the new
    // text.
    m_osVersion = -1.0f;
}

QString SystemDevice::machineModel() const
{
    std::lock_guard lock(m_mutex);
    return m_machineModel;
}

void SystemDevice::setMachineModel(const QString& model)
{
    std::lock_guard lock(m_mutex);
    m_machineModel = model;
}

QString SystemDevice::uniqueIdentifier() const
{
    std::lock_guard lock(m_mutex);
    return m_uniqueIdentifier;
}

void SystemDevice::setUniqueIdentifier(const QString& identifier)
{
    std::lock_guard lock(m_mutex);
    m_uniqueIdentifier = identifier;
}

QString SystemDevice::networkInterfaceName() const
{
    std::lock_guard lock(m_mutex);
    return m_interfaceName;
}

void SystemDevice::setNetworkInterfaceName(const QString& name)
{
    std::lock_guard lock(m_mutex);
    m_interfaceName = name;
}

QString SystemDevice::bundlePath() const
{
    std::lock_guard lock(m_mutex);
    return m_bundlePath;
}

void SystemDevice::setBundlePath(const QString& path)
{
    QString p = path;
    // Callers append parts such as "/res", so trailing slashes are dropped: "/opt/app//" becomes
    // "/opt/app". A lone "/" stays.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    std::lock_guard lock(m_mutex);
    // An empty path goes back to the folder of the running binary.
    m_bundlePath = p.isEmpty() ? executableFolder() : p;
}

QSizeF SystemDevice::screenSize() const
{
    std::lock_guard lock(m_mutex);
    return m_screenSize;
}

void SystemDevice::setScreenSize(const QSizeF& size)
{
    std::lock_guard lock(m_mutex);
    m_screenSize = size;
}

float SystemDevice::osVersionNumber()
{
    std::lock_guard lock(m_mutex);
    // The setter clears the number under the same lock, so text and number cannot drift apart.
    if (m_osVersion == -1.0f)
        m_osVersion = leadingFloat(m_systemVersion);
    return m_osVersion;
}

QSizeF SystemDevice::cachedScreenSize()
{
    std::lock_guard lock(m_mutex);
    // The first call fixes the answer. A setScreenSize made before it counts; a later one changes
    // only screenSize.
    if (!m_screenCached) {
        m_cachedScreen = m_screenSize;
        m_screenCached = true;
    }
    return m_cachedScreen;
}
