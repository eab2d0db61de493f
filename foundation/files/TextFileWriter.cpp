/*
 * Sends bytes either to a WholeFileWriter, when opened with recreate, or straight to m_file; a set
 * m_whole tells which. Any failed write is remembered in m_failed until the next open, so callers
 * may ignore single results and check close.
 */
#include "foundation/files/TextFileWriter.h"

#include "foundation/text/TextConversion.h"

#include <QByteArray>

TextFileWriter::TextFileWriter(const QString& path)
    : m_path(path)
{
}

TextFileWriter::~TextFileWriter()
{
    // Only close() commits: a writer given up half-way leaves the old file
    // (the whole writer removes its temporary file).
    m_whole.reset();
    m_file.close();
}

bool TextFileWriter::open(int, int, bool recreate)
{
    m_whole.reset(); // an earlier opening not closed is given up, as at destruction
    m_file.close();
    m_failed = false;
    if (!recreate)
        return m_file.openOrCreate(m_path, 0, false);
    m_whole = std::make_unique<WholeFileWriter>(m_path);
    if (m_whole->open())
        return true;
    m_whole.reset();
    return false;
}

int64_t TextFileWriter::write(const char* bytes, int64_t length)
{
    bool ok;
    if (m_whole)
        ok = m_whole->write(bytes, length);
    else
        ok = m_file.write(bytes, length) == length;
    if (!ok) {
        m_failed = true;
        return -1;
    }
    return length;
}

int64_t TextFileWriter::writeLine(const char* bytes, int64_t length)
{
    if (write(bytes, length) < 0 || write("\n", 1) < 0)
        return -1;
    return length + 1;
}

// Since 0 means nothing was written, a blank line has to be written with writeLine and length 0.
int64_t TextFileWriter::writeStringLine(const QString& text)
{
    QByteArray bytes = encodeUTF8(text);
    if (bytes.isEmpty())
        return 0;
    return writeLine(bytes.constData(), bytes.size());
}

bool TextFileWriter::close()
{
    if (m_whole) {
        // After a failed write commit is not even called, and the reset then gives up the new
        // content.
        bool ok = !m_failed && m_whole->commit();
        m_whole.reset();
        return ok;
    }
    // The state is taken before closing, which changes it; closing a writer that was not open
    // answers false.
    bool wasOpen = m_file.state() == VqFile::Open;
    m_file.close();
    return wasOpen && !m_failed;
}
