/*
 * Stores the pairs of one section and guards the round trip: setValue() takes only a key and value
 * that IniFile's reader would return unchanged.
 */
#include "foundation/config/IniSection.h"

#include "foundation/config/IniSyntax.h"

bool IniSection::value(const QString& key, QString& out) const
{
    auto it = m_values.find(key);
    if (it == m_values.end())
        return false;
    out = it->second;
    return true;
}

bool IniSection::setValue(const QString& key, const QString& value)
{
    if (!isWritableKey(key) || !isWritableValue(value))
        return false;
    m_values[key] = value;
    return true;
}

bool IniSection::isWritableKey(const QString& key)
{
    if (key.isEmpty())
        return false;
    // At the start of a line the reader takes '[' for a header, '#' or ';' for a comment, and
    // skips white space.
    ushort first = key.at(0).unicode();
    if (first == '[' || first == '#' || first == ';' || ini::isWhiteSpace(first))
        return false;
    // Starts at 1 because the reader takes the first character unseen: "=a" is a valid key, "a="
    // is not.
    for (int i = 1; i < key.size(); ++i) {
        ushort c = key.at(i).unicode();
        if (c == '=' || ini::isWhiteSpace(c))
            return false;
    }
    return true;
}

bool IniSection::isWritableValue(const QString& value)
{
    // The reader skips white space and one '=' before a value: neither may
    // begin one that is to read back as written.
    if (value.startsWith(QLatin1Char('=')) || (!value.isEmpty() && ini::isWhiteSpace(value.at(0).unicode())))
        return false;
    return !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n'));
}
