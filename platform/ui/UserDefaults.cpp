/*
 * Keeps settings in memory and writes them to one JSON file. Setters that really change something
 * go through changed(), which marks the store dirty and posts a single deferred synchronize().
 * That call does the writing, unless a WriteHold is alive; then the last hold to end does it.
 */
#include "platform/ui/UserDefaults.h"

#include "platform/core/RunLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace ui {

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::setFile(const QString& path)
{
    m_path = path;
    m_values.clear();
    // What was loaded counts as saved, so a write still posted from before finds nothing to do.
    m_dirty = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (doc.isObject())
        m_values = doc.object().toVariantMap();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    // The same value again leaves the file as it is: the shell stores some
    // switches at every start (full screen off), each with a forced write.
    const auto it = m_values.constFind(key);
    // The types are compared too, because QVariant can find an integer 1 equal to true, and the
    // file would keep the old type.
    if (it != m_values.constEnd() && it->userType() == value.userType() && *it == value)
        return;
    m_values.insert(key, value);
    changed();
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    if (m_values.remove(key))
        changed();
}

void UserDefaults::changed()
{
    m_dirty = true;
    if (m_writePosted)
        return;
    m_writePosted = true;
    platform::RunLoop::main().postDeferred(m_life.guard([this] {
        // Cleared before the write, so a change made after this turn posts a new one.
        m_writePosted = false;
        synchronize();
    }));
}

bool UserDefaults::synchronize()
{
    if (!m_dirty)
        return true;
    if (m_holds > 0) {
        // True here means noted, not yet written; m_dirty stays set.
        m_heldWrite = true;
        return true;
    }
    if (m_path.isEmpty())
        return false;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(QJsonObject::fromVariantMap(m_values)).toJson());
    // commit() also reports earlier write errors and replaces the old file only on success. After
    // a failure m_dirty remains, so the next synchronize() tries again.
    if (!f.commit())
        return false;
    m_dirty = false;
    return true;
}

UserDefaults::WriteHold::WriteHold(UserDefaults& defaults)
    : m_defaults(defaults)
{
    ++m_defaults.m_holds;
}

UserDefaults::WriteHold::~WriteHold()
{
    // Holds may nest: only the last to end writes, and only if a synchronize() came meanwhile.
    if (--m_defaults.m_holds > 0 || !m_defaults.m_heldWrite)
        return;
    m_defaults.m_heldWrite = false;
    m_defaults.synchronize();
}

void UserDefaults::reset()
{
    // m_holds is left alone, as it counts WriteHold objects that are still alive and will
    // decrement it.
    m_path.clear();
    m_values.clear();
    m_dirty = false;
    m_heldWrite = false;
}

} // namespace ui
