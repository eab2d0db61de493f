// The queue-file line of a task: 18 text fields, each followed by U+FFFF,
// then the file's validator as a 19th when there is one (a reader of 18
// fields passes over it).
#include "downloads/engine/DownloadFileTypes.h"
#include "downloads/engine/DownloadTask.h"
#include "foundation/text/HexDigit.h"
#include "foundation/text/LineBreaks.h"

#include <QStringList>

namespace {

constexpr int kFieldCount = 18;
// Field numbers count from 1, as the reader in parse() takes them.
constexpr int kValidatorField = 19;
const QChar kSeparator(0xFFFF);

// A line break would end the line, U+FFFF the field.
bool carriesBreak(const QString& text)
{
    return hasLineBreak(text) || text.contains(kSeparator);
}

// For the status text, which is only shown: blanks replace the breaks, so an odd message does not
// keep the whole task from being saved.
QString withoutBreaks(QString text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == kSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}

// Text that is not a number reads as 0, which for the file size means unknown.
uint64_t readUnsigned(const QString& text)
{
    bool ok = false;
    const qulonglong value = text.toULongLong(&ok);
    return ok ? value : 0;
}

// Any non-zero number is true; a word such as "true" is not a number and reads as false.
bool readBool(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value != 0;
}

// Two hex digits make one part's percent: "0a64" gives 10 and 100. A character that is no digit
// counts as 0, and an odd last one is ignored.
QByteArray readPercents(const QString& text)
{
    QByteArray out;
    for (int i = 0; i + 1 < text.size(); i += 2) {
        const int high = std::max(0, hexDigitValue(text.at(i)));
        const int low = std::max(0, hexDigitValue(text.at(i + 1)));
        out.append(char(high * 16 + low));
    }
    return out;
}

} // namespace

QString DownloadTask::serialize() const
{
    // The URL in use is stored, and parse() makes it the request URL, so after a temporary
    // redirect the loaded task starts from the redirected address.
    const QString url = effectiveUrl();
    if (carriesBreak(url) || carriesBreak(m_urlInfo.m_refUrl) || carriesBreak(m_fileInfo.m_fileName)
        || carriesBreak(m_fileInfo.m_savePath) || carriesBreak(m_postBody) || carriesBreak(m_validator))
        return QString();
    // Percents count only what reached the file, so a resume never skips a byte.
    QString percents;
    // Bounded by both the planned count and the parts that exist, so the loop cannot index past
    // the list.
    const size_t count = std::min<uint64_t>(m_segmentInfo.m_partList.size(), m_segmentInfo.m_segmentNum);
    for (size_t i = 0; i < count; ++i) {
        const DownloadPart& part = *m_segmentInfo.m_partList[i];
        // Bytes still held in an open writer are left out. Without a writer the part's own
        // position is used.
        const uint64_t onDisk = m_fileWriter ? m_fileWriter->flushedUpTo(part.m_start, part.m_current) : part.m_current;
        // Padded to two digits, as the reader takes characters in pairs: 5 becomes "05" and 100
        // becomes "64".
        percents += QStringLiteral("%1").arg(uint(part.percentAt(onDisk)), 2, 16, QLatin1Char('0'));
    }
    // The order is the file format: parse() picks fields by position, so moving or inserting one
    // would misread queue files already on disk.
    QStringList fields = {
        QString::number(m_id),
        url,
        m_urlInfo.m_refUrl,
        m_fileInfo.m_fileName,
        QString::number(m_fileInfo.m_fileSize),
        m_fileInfo.m_savePath,
        QString::number(m_segmentInfo.m_segmentSize),
        percents,
        QString::number(m_elapsedTime, 'g', 6),
        QString::number(m_isUpgradeTask ? 1 : 0),
        QString::number(m_status),
        withoutBreaks(m_statusText),
        QString::number(m_spareFlag ? 1 : 0),
        QString::number(m_isPost ? 1 : 0),
        m_postBody,
        QString::number(std::max(m_fileInfo.m_finishedSize, m_fileInfo.m_displaySize)),
        QString::number(m_nameFromResponse ? 1 : 0),
        QString::number(m_recordValue),
    };
    // Must come right after the 18 fixed fields to land at number 19.
    if (!m_validator.isEmpty())
        fields << m_validator;
    QString line;
    for (const QString& field : fields) {
        line += field;
        line += kSeparator;
    }
    return line;
}

bool DownloadTask::parse(const QString& line)
{
    QStringList fields;
    int from = 0;
    // A field counts only when its separator is found, so the tail of a line cut short is dropped
    // rather than read as a complete value. Text beyond the 19th field is ignored.
    while (fields.size() < kValidatorField) {
        const int end = line.indexOf(kSeparator, from);
        if (end < 0)
            break;
        fields << line.mid(from, end - from);
        from = end + 1;
    }
    const int n = fields.size();
    // A number past the end gives an empty string, so short lines need no bounds checks.
    auto field = [&](int number) -> QString { return number <= n ? fields.at(number - 1) : QString(); };
    const QString url = field(2);
    // A short line is still loaded if it has a URL; the count checks below leave absent fields at
    // the values of an empty task.
    if (n < kFieldCount && url.isEmpty())
        return false;

    m_id = uint32_t(readUnsigned(field(1)));
    m_urlInfo = UrlInfo();
    m_urlInfo.setRequestUrl(url);
    m_urlInfo.m_refUrl = field(3);
    // The stored name goes through the same kind of cleaning as one from the network, and the URL
    // supplies a name if nothing remains.
    QString name = safeDownloadName(field(4));
    if (name.isEmpty())
        name = m_urlInfo.fileName();
    m_fileInfo.m_fileName = name;
    m_originalName = name;
    m_fileInfo.m_fileSize = readUnsigned(field(5));
    m_fileInfo.setDirectory(field(6));
    // A stored 0, as written for a download that is not split, is kept; only an absent field gets
    // the default.
    m_segmentInfo.m_segmentSize = n >= 7 ? readUnsigned(field(7)) : SegmentInfo::defaultSegmentSize;
    const QByteArray percents = readPercents(field(8));
    if (n >= 9) {
        bool ok = false;
        const double elapsed = field(9).toDouble(&ok);
        m_elapsedTime = ok ? elapsed : 0;
    }
    if (n >= 10)
        m_isUpgradeTask = readBool(field(10));
    if (n >= 11)
        m_status = uint32_t(readUnsigned(field(11)));
    if (n >= 12)
        m_statusText = field(12);
    if (n >= 13)
        m_spareFlag = readBool(field(13));
    if (n >= 14)
        m_isPost = readBool(field(14));
    if (n >= 15)
        m_postBody = field(15);
    if (n >= 16)
        m_fileInfo.m_displaySize = readUnsigned(field(16));
    if (n >= 17)
        m_nameFromResponse = readBool(field(17));
    if (n >= 18) {
        bool ok = false;
        const int value = field(18).toInt(&ok);
        m_recordValue = ok ? value : 0;
    }
    m_validator = field(kValidatorField);
    for (const QChar c : m_validator) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            m_validator.clear(); // it could not go out in a header
    }

    m_fileInfo.m_fileType = fileTypeForName(m_fileInfo.m_fileName);
    // Size and segment size must both be set by now, since the parts are laid out from them before
    // any percent is applied.
    m_segmentInfo.replan(m_fileInfo.m_fileSize);
    m_fileInfo.m_finishedSize = 0;
    const uint64_t parts = m_segmentInfo.m_segmentNum;
    // Percents are applied only when there is exactly one for each planned part. On a mismatch the
    // parts stay as replanned and the finished size stays 0.
    if (uint64_t(percents.size()) == parts && m_fileInfo.m_fileSize != 0) {
        m_segmentInfo.setPercentBytes(percents);
        for (uint64_t i = 0; i < parts; ++i) {
            const DownloadPart& part = *m_segmentInfo.m_partList[i];
            // The finished size is summed from the restored part positions, not taken from field
            // 16, so it agrees with where the parts will resume.
            m_fileInfo.m_finishedSize += part.m_current - part.m_start;
        }
    }
    // A task that counted bytes wrote its file; one that did not may find a stranger's there.
    m_ownsFile = m_fileInfo.m_finishedSize > 0 || m_fileInfo.m_displaySize > 0;
    return true;
}
