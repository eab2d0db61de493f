/*
 * Converts the history list to and from a text file: one header line, then three lines per record
 * with the name, the address and "count;time". read(), writeNow() and writeEmpty() call settle()
 * before they touch the file, while write() hands its bytes to m_writeBehind when that is set.
 * Times go through formatTime() and parseTime(), which do not depend on the locale.
 */
#include "browserdata/history/HistoryFile.h"

#include "browserdata/StoredText.h"
#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/files/WholeFileWriter.h"
#include "foundation/resources/ValueConversions.h"

#include <charconv>
#include <cstring>

namespace {

// One record: three lines, the third holding ";". False ends the file.
bool readRecord(UniformDataHandler& file, HistoryRecord& record)
{
    // The three lines are read before the record is touched, so a record cut off at the end of the
    // file is dropped whole.
    QByteArray lines[3];
    for (QByteArray& line : lines) {
        if (file.readLine(line) <= 0)
            return false;
    }
    const int semicolon = lines[2].indexOf(';');
    if (semicolon < 0)
        return false;
    record.name = decodeStoredLine(lines[0]);
    record.url = decodeStoredLine(lines[1]);
    // A negative count is read as 0.
    record.count = std::max(0, valueToInt(QString::fromLatin1(lines[2].left(semicolon))));
    QByteArray time = lines[2].mid(semicolon + 1);
    if (time.endsWith('\r'))
        time.chop(1);
    record.time = HistoryFile::parseTime(time);
    return true;
}

} // namespace

HistoryFile::HistoryFile(const QString& path)
    : m_path(path)
{
}

void HistoryFile::settle() const
{
    if (m_writeBehind && !m_path.isEmpty())
        m_writeBehind->settle(m_path);
}

bool HistoryFile::read(int maxRecords, double now, HistoryList& out) const
{
    settle();
    // No file means no history yet, which is a success; false is left for a file that exists but
    // cannot be opened.
    if (m_path.isEmpty() || !fileExists(m_path))
        return true;
    UniformDataHandler file;
    if (!file.open(m_path, VqFile::Read))
        return false;
    QByteArray header;
    // The header is skipped without being compared. Records are appended, so what out already
    // holds stays.
    if (file.readLine(header) > 0) {
        for (int i = 0; i < maxRecords; ++i) {
            auto record = std::make_unique<HistoryRecord>();
            if (!readRecord(file, *record))
                break;
            record->classify(now);
            out.push_back(std::move(record));
        }
    }
    file.close();
    return true;
}

QByteArray HistoryFile::recordBytes(const HistoryRecord& record)
{
    // readRecord() relies on exactly three lines per record, so a break in the name would shift
    // every record after it.
    QByteArray bytes = withoutLineBreaks(record.name).toUtf8();
    bytes += "\r\n";
    bytes += record.url.toUtf8();
    bytes += "\r\n";
    // A count of 3 and a time of 1.5 give "3;1.5".
    bytes += QByteArray::number(record.count);
    bytes += ';';
    bytes += formatTime(record.time);
    bytes += "\r\n";
    return bytes;
}

QByteArray HistoryFile::fileBytes(const HistoryList& records)
{
    QByteArray bytes(kHeader);
    for (const auto& record : records)
        bytes += recordBytes(*record);
    return bytes;
}

bool HistoryFile::write(const HistoryList& records) const
{
    if (m_path.isEmpty())
        return false;
    if (!m_writeBehind)
        return writeWholeFile(m_path, fileBytes(records));
    // True here means that the bytes were handed over, not that they are on disk.
    m_writeBehind->write(m_path, fileBytes(records));
    return true;
}

bool HistoryFile::writeNow(const HistoryList& records) const
{
    if (m_path.isEmpty())
        return false;
    settle();
    return writeWholeFile(m_path, fileBytes(records));
}

bool HistoryFile::writeEmpty() const
{
    if (m_path.isEmpty())
        return false;
    settle();
    // Leaves a file of no bytes, without even the header.
    return writeWholeFile(m_path, QByteArray());
}

QByteArray HistoryFile::formatTime(double time)
{
    // to_chars is the C locale's "%.100g" whatever the process locale says.
    char buffer[160];
    // 100 significant digits are more than a double needs to be read back unchanged, and the
    // buffer has room for them with sign, point and exponent.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, time, std::chars_format::general, 100);
    if (result.ec != std::errc())
        return QByteArray("0");
    return QByteArray(buffer, int(result.ptr - buffer));
}

double HistoryFile::parseTime(const QByteArray& text)
{
    const char* begin = text.constData();
    const char* end = begin + text.size();
    // from_chars accepts neither leading white space nor a plus sign, so both are skipped by hand.
    while (begin < end && (*begin == ' ' || (*begin >= '\t' && *begin <= '\r')))
        ++begin;
    if (begin < end && *begin == '+')
        ++begin;
    double value = 0;
    const auto result = std::from_chars(begin, end, value);
    // Text after the number is ignored, so "12.5x" gives 12.5. A number out of range leaves value
    // at its initial 0.
    if (result.ec == std::errc::invalid_argument)
        return 0;
    return value;
}
