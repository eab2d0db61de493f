#pragma once
#include <QString>
#include <map>

// One section of an IniFile: keys to values, keys compared exactly.
class IniSection {
public:
    bool contains(const QString& key) const { return m_values.count(key) != 0; }
    // True and the value when the key is present; out untouched otherwise.
    bool value(const QString& key, QString& out) const;
    // Sets a key, replacing an earlier value. Refuses (false) a pair that
    // could not be read back from the written text: an empty key, a key
    // holding white space or '=' (after its first character) or starting with
    // '[', '#' or ';', a value holding CR or LF or starting with '='.
    bool setValue(const QString& key, const QString& value);
    bool remove(const QString& key) { return m_values.erase(key) != 0; }
    const std::map<QString, QString>& values() const { return m_values; }

    static bool isWritableKey(const QString& key);
    static bool isWritableValue(const QString& value);

private:
    std::map<QString, QString> m_values;
};
