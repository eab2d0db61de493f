/*
 * Turns INI text into a table of sections and back. Loading reads the whole file, decodes it and
 * hands it to parse(), which walks one cursor over the text and lets the helpers consume a header,
 * a comment or a key line. The cursor members are shared by those helpers and are set only while
 * parse() runs. Writing checks names, keys and values against what the reader can take back, then
 * builds the full text before the file is touched.
 */
#include "foundation/config/IniFile.h"

#include "foundation/config/IniSyntax.h"
#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/WholeFileWriter.h"
#include "foundation/text/TextConversion.h"

namespace {

const QString kDefaultSection = QStringLiteral("Default");

bool isWritableSectionName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char(']')) && !name.contains(QLatin1Char('\r'))
        && !name.contains(QLatin1Char('\n'));
}

} // namespace

bool IniFile::loadFromFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    UniformDataHandler file;
    if (!file.open(path, VqFile::Read))
        return false;
    int64_t size = file.size();
    // The byte array and parse() count in int, so a larger size could not be passed on.
    if (size <= 0 || size > INT32_MAX)
        return false;
    QByteArray bytes(int(size), Qt::Uninitialized);
    int64_t got = 0;
    // One read may return fewer bytes than asked, so the loop goes on until all have come. A file
    // that ends early is refused below, before the table is touched.
    while (got < size) {
        int64_t n = file.read(bytes.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    file.close();
    if (got < size)
        return false;
    bool error = false;
    QString text = decodeUTF8(bytes.constData(), bytes.size(), error);
    if (text.isEmpty())
        return false;
    return parse(text.constData(), text.size());
}

bool IniFile::saveToFile(const QString& path) const
{
    if (path.isEmpty())
        return false;
    QByteArray bytes = toBytes();
    // An empty table gives no bytes, so saving it fails instead of replacing the file with an
    // empty one.
    if (bytes.isEmpty())
        return false;
    return writeWholeFile(path, bytes);
}

IniSection* IniFile::section(const QString& name)
{
    auto it = m_sections.find(name);
    return it == m_sections.end() ? nullptr : it->second.get();
}

const IniSection* IniFile::section(const QString& name) const
{
    auto it = m_sections.find(name);
    return it == m_sections.end() ? nullptr : it->second.get();
}

IniSection* IniFile::ensureSection(const QString& name)
{
    if (IniSection* existing = section(name))
        return existing;
    if (!isWritableSectionName(name))
        return nullptr;
    auto& slot = m_sections[name];
    slot = std::make_unique<IniSection>();
    return slot.get();
}

bool IniFile::readValue(const QString& sectionName, const QString& key, QString& value) const
{
    const IniSection* s = section(sectionName);
    return s && s->value(key, value);
}

bool IniFile::writeValue(const QString& sectionName, const QString& key, const QString& value)
{
    // Checked before the section is made, so a refused pair does not leave a new empty section
    // behind.
    if (!IniSection::isWritableKey(key) || !IniSection::isWritableValue(value))
        return false;
    IniSection* s = ensureSection(sectionName);
    return s && s->setValue(key, value);
}

bool IniFile::parse(const QChar* text, int count)
{
    if (!text || count <= 0)
        return false;
    m_cursor = text;
    m_end = text + count;
    // Starts at null on each parse, so leading keys go to "Default" even when the table already
    // holds sections from an earlier load.
    IniSection* current = nullptr;
    // Each branch moves the cursor by at least one character, which is what ends the loop.
    while (m_cursor < m_end) {
        ushort c = m_cursor->unicode();
        if (c == '[')
            readSectionName(current);
        else if (c == '#' || c == ';')
            skipLine();
        else if (ini::isWhiteSpace(c))
            ++m_cursor;
        else
            readKeyValue(current);
    }
    m_cursor = m_end = nullptr;
    return true;
}

void IniFile::skipLine()
{
    while (m_cursor < m_end && !ini::isLineBreak(m_cursor->unicode()))
        ++m_cursor;
    if (m_cursor < m_end) {
        // CR LF counts as one line end, CR alone as another.
        bool cr = m_cursor->unicode() == '\r';
        ++m_cursor;
        if (cr && m_cursor < m_end && m_cursor->unicode() == '\n')
            ++m_cursor;
    }
}

void IniFile::readSectionName(IniSection*& current)
{
    const QChar* nameStart = ++m_cursor;
    while (m_cursor < m_end) {
        ushort c = m_cursor->unicode();
        if (c == ']') {
            QString name(nameStart, int(m_cursor - nameStart));
            // Whatever follows ']' on the line is dropped. An empty name, or a header with no ']'
            // before the line ends, leaves current as it was, so the next keys join the previous
            // section.
            skipLine();
            if (!name.isEmpty()) {
                if (IniSection* s = ensureSection(name))
                    current = s;
            }
            return;
        }
        if (ini::isLineBreak(c)) {
            skipLine();
            return;
        }
        ++m_cursor;
    }
}

void IniFile::readKeyValue(IniSection*& current)
{
    // The first character belongs to the key whatever it is: "=a=1" gives key "=a" and value "1".
    const QChar* keyStart = m_cursor++;
    while (m_cursor < m_end) {
        ushort c = m_cursor->unicode();
        if (c == '=' || ini::isWhiteSpace(c))
            break;
        ++m_cursor;
    }
    if (m_cursor >= m_end)
        return;  // a key without a line end carries nothing
    QString key(keyStart, int(m_cursor - keyStart));
    bool separator = false;
    if (m_cursor->unicode() == '=') {
        separator = true;
        ++m_cursor;
    }
    // Skips white space and at most one '=' before the value. "a = b" and "a b" both give "b",
    // while a second '=' here, as in "a==b", drops the line. An '=' after the value has begun is
    // kept: "a=b=c" gives "b=c".
    while (m_cursor < m_end) {
        ushort c = m_cursor->unicode();
        if (ini::isLineBreak(c))
            break;
        if (c == '=') {
            if (separator) {
                skipLine();
                return;
            }
            separator = true;
        } else if (!ini::isWhiteSpace(c)) {
            break;
        }
        ++m_cursor;
    }
    const QChar* valueStart = m_cursor;
    // The value runs to the line end, so trailing white space stays in it.
    while (m_cursor < m_end && !ini::isLineBreak(m_cursor->unicode()))
        ++m_cursor;
    QString value(valueStart, int(m_cursor - valueStart));
    skipLine();
    // current is the caller's variable, so the following keys go to "Default" too until a header
    // changes it.
    if (!current)
        current = ensureSection(kDefaultSection);
    // Cannot be refused: parse() and the loops above have already kept out what the key and value
    // checks reject.
    current->setValue(key, value);
}

QString IniFile::toText() const
{
    QString text;
    for (const auto& [name, s] : m_sections) {
        // One name that cannot be written voids the whole text, so a save fails rather than lose a
        // section.
        if (!isWritableSectionName(name))
            return QString();
        text += QLatin1Char('[') + name + QStringLiteral("]\n");
        for (const auto& [key, value] : s->values())
            text += key + QLatin1Char('=') + value + QLatin1Char('\n');
    }
    return text;
}

QByteArray IniFile::toBytes() const
{
    return encodeUTF8(toText());
}
