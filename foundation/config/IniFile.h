#pragma once
#include "foundation/config/IniSection.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>

// Reader and writer of INI text: sections of key=value strings.
//
//   IniFile ini;
//   ini.loadFromFile(path);                       // merges into the table
//   QString v; ini.readValue("Net", "proxy", v);
//   ini.writeValue("Net", "proxy", "on");
//   ini.saveToFile(path);                         // whole file, atomically
//
// Keys before any section header go into "Default". Lines may end in LF, CR
// or CR LF; a UTF-8 byte-order mark is skipped. Sections and keys are written
// in sorted order, values as they stand, each line ended by LF.
class IniFile {
public:
    IniFile() = default;
    ~IniFile() = default;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Parses the file into the existing table (a key read again takes the new
    // value). False, changing nothing, for an empty path, a missing, empty or
    // unreadable file, or text that decodes to nothing.
    bool loadFromFile(const QString& path);
    // Writes the table to a temporary file and renames it over path. False
    // for an empty path or table, or a failed write; the old file then stays.
    bool saveToFile(const QString& path) const;

    IniSection* section(const QString& name);
    const IniSection* section(const QString& name) const;
    // Creates the section when absent. Null for a name that could not be
    // written back (empty, or holding ']', CR or LF).
    IniSection* ensureSection(const QString& name);
    bool readValue(const QString& section, const QString& key, QString& value) const;
    // False when the section, key or value could not be written back (see
    // IniSection::setValue); nothing is stored then.
    bool writeValue(const QString& section, const QString& key, const QString& value);
    const std::map<QString, std::unique_ptr<IniSection>>& sections() const { return m_sections; }
    void clear() { m_sections.clear(); }

    // Parses text already in memory; false for a null or empty text.
    bool parse(const QChar* text, int count);
    // The table as text; empty when the table is empty.
    QString toText() const;
    // toText as UTF-8.
    QByteArray toBytes() const;

private:
    void skipLine();
    void readSectionName(IniSection*& current);
    void readKeyValue(IniSection*& current);

    std::map<QString, std::unique_ptr<IniSection>> m_sections;
    const QChar* m_cursor = nullptr;
    const QChar* m_end = nullptr;
};
