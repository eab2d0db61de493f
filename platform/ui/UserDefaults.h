#pragma once
#include "platform/core/Lifetime.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace ui {

// The user-defaults store: switches only the user interface needs, kept in
// one file (JSON) that synchronize() writes whole through a temporary file.
// A change is also written on its own, at the main loop's next outer turn
// (many changes, one write), and when the application terminates: callers
// that set a switch and never synchronize lose nothing at a quit or a kill.
// Main thread only.
class UserDefaults {
public:
    static UserDefaults& standard();

    // Chooses the file and loads it (a missing or broken file reads as empty).
    void setFile(const QString& path);
    QString file() const { return m_path; }

    QVariant objectForKey(const QString& key) const { return m_values.value(key); }
    bool contains(const QString& key) const { return m_values.contains(key); }
    // Absent keys read as false, 0 and an empty string.
    bool boolForKey(const QString& key) const { return m_values.value(key).toBool(); }
    long long integerForKey(const QString& key) const { return m_values.value(key).toLongLong(); }
    double doubleForKey(const QString& key) const { return m_values.value(key).toDouble(); }
    QString stringForKey(const QString& key) const { return m_values.value(key).toString(); }

    void setObject(const QVariant& value, const QString& key);
    void setBool(bool value, const QString& key) { setObject(value, key); }
    void setInteger(long long value, const QString& key) { setObject(value, key); }
    void setDouble(double value, const QString& key) { setObject(value, key); }
    void removeObjectForKey(const QString& key);

    // Writes the file when something changed; false when the write failed
    // (the old file stays). Inside a hold it only notes the write.
    bool synchronize();

    // Settings stored as one run (the first launch's defaults): the writes
    // their synchronize() calls ask for become one, when the last hold ends.
    class WriteHold {
    public:
        explicit WriteHold(UserDefaults& defaults);
        ~WriteHold();
        WriteHold(const WriteHold&) = delete;
        WriteHold& operator=(const WriteHold&) = delete;

    private:
        UserDefaults& m_defaults;
    };
    // Forgets every value and the file (tests).
    void reset();

private:
    void changed();

    QString m_path;
    QVariantMap m_values;
    bool m_dirty = false;
    int m_holds = 0;
    bool m_heldWrite = false; // a synchronize() came during a hold
    bool m_writePosted = false;
    platform::Lifetime m_life;
};

} // namespace ui
