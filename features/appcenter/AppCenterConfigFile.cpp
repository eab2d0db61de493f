/*
 * Converts the app queue to and from a text format in which the position of a line alone tells
 * what it means. Writing goes through LineWriter, which gives each value exactly one line; reading
 * collects all lines of a record before it builds an app. The order and number of fields in
 * write() and read() therefore have to change together. A separate writer lists the app ids by
 * kind.
 */
#include "features/appcenter/AppCenterConfigFile.h"
#include "foundation/files/WholeLineReader.h"

#include "features/appcenter/AppCenterItem.h"
#include "features/appcenter/AppCenterItemQueue.h"
#include <QList>
#include <QStringList>

namespace AppCenterConfigFile {

namespace {

// Number of placeholder lines after the header and after each app. read() uses the same number, so
// a change would shift the fields of version 3 files already stored.
const int reservedLines = 5;

class LineWriter {
public:
    // Without oneLine(), a name containing a line break would take two lines and shift each field
    // after it.
    void line(const QString& text) { m_out += oneLine(text).toUtf8() + '\n'; }
    void number(int32_t value) { line(QString::number(value)); }
    void flag(bool value) { line(value ? QStringLiteral("true") : QStringLiteral("false")); }
    void reserved()
    {
        for (int i = 0; i < reservedLines; ++i)
            line(QStringLiteral("-"));
    }
    QByteArray bytes() const { return m_out; }

private:
    QByteArray m_out;
};

// Text that is not a number gives 0, so a damaged field does not cost the whole record.
int32_t numberOr0(const QString& text)
{
    return text.trimmed().toInt();
}

} // namespace

QByteArray write(const AppCenterItemQueue& queue)
{
    LineWriter out;
    out.number(3);
    QString deleted;
    // The ids 4 and 9 become "4;9;". Without ids the line is empty but still written, because the
    // counts are expected on the lines after it.
    for (int32_t id : queue.deletedIds)
        deleted += QString::number(id) + QLatin1Char(';');
    out.line(deleted);
    out.number(queue.appMessageCount);
    out.number(queue.tarnisMessageCount);
    out.reserved();
    for (int i = 0; i < queue.count(); ++i) {
        const AppCenterItem& item = *queue.itemAt(i);
        out.number(item.id);
        out.number(item.kind);
        out.flag(item.deletable);
        out.line(item.name);
        out.line(item.url);
        out.line(item.sumInfo);
        out.number(item.iconType);
        out.line(item.iconId);
        out.number(item.messageCount);
        out.line(item.requestUrl);
        out.reserved();
    }
    return out.bytes();
}

bool read(const QByteArray& bytes, AppCenterItemQueue& queue, AppCenterModel* owner)
{
    WholeLineReader in(bytes, WholeLineReader::CarriageReturn::Drop);
    QString line;
    bool ok = false;
    if (!in.next(line))
        return false;
    const int version = line.trimmed().toInt(&ok);
    if (!ok || (version != 2 && version != 3))
        return false;
    if (!in.next(line))
        return false;
    std::vector<int32_t> deleted;
    // Skipping empty parts drops the piece behind the last ";", which would otherwise be read as
    // id 0.
    for (const QString& piece : line.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        deleted.push_back(piece.toInt());
    QString appCount, tarnisCount;
    if (!in.next(appCount) || !in.next(tarnisCount))
        return false;
    bool appOk = false, tarnisOk = false;
    const int32_t apps = appCount.trimmed().toInt(&appOk);
    const int32_t tarnis = tarnisCount.trimmed().toInt(&tarnisOk);
    if (!appOk || !tarnisOk)
        return false;
    // The queue is first changed here, once the required header values have been parsed, so a
    // false result leaves it untouched.
    queue.deletedIds = deleted;
    queue.appMessageCount = apps;
    queue.tarnisMessageCount = tarnis;
    if (version == 3 && !in.skip(reservedLines))
        return true;

    // A version 3 record is 15 lines long, ten values and five placeholders. Version 2 has neither
    // requestUrl nor placeholders, which leaves 9.
    const int fields = version == 3 ? 10 + reservedLines : 9;
    for (;;) {
        QStringList record;
        for (int i = 0; i < fields; ++i) {
            // If the input ends within a record, its fields are discarded, the apps read before it
            // stay, and the result is still true.
            if (!in.next(line))
                return true;
            record << line;
        }
        auto item = std::make_unique<AppCenterItem>(owner);
        item->id = numberOr0(record.at(0));
        item->kind = numberOr0(record.at(1));
        item->deletable = record.at(2) == QLatin1String("true");
        item->name = record.at(3);
        item->url = record.at(4);
        item->sumInfo = record.at(5);
        item->iconType = numberOr0(record.at(6));
        // loadIcon() appends this name to a folder path, so a name that could lead out of the
        // folder is emptied here.
        item->iconId = bareFileName(record.at(7));
        item->messageCount = numberOr0(record.at(8));
        if (version == 3)
            item->requestUrl = record.at(9);
        // The status is not in the file but derived from the fields: an app that was installing or
        // had failed when saved comes back as ready or waiting.
        item->status = !item->name.isEmpty() && !item->url.isEmpty() ? AppCenterItem::Ready : AppCenterItem::Waiting;
        // Appended as stored: the deleted ids read above stay as they were.
        const std::vector<int32_t> keep = queue.deletedIds;
        queue.append(std::move(item));
        queue.deletedIds = keep;
    }
}

// Listed ids 3 and 5 and the added id 8 give "yz=3,5" and "hz=8". An app of any other kind appears
// in neither line, and a kind without apps still gets its line.
QByteArray writeAppsList(const AppCenterItemQueue& queue)
{
    QStringList listed, added;
    for (int i = 0; i < queue.count(); ++i) {
        const AppCenterItem& item = *queue.itemAt(i);
        if (item.kind == AppCenterItem::Listed)
            listed << QString::number(item.id);
        else if (item.kind == AppCenterItem::UserAdded)
            added << QString::number(item.id);
    }
    return "yz=" + listed.join(QLatin1Char(',')).toUtf8() + "\nhz=" + added.join(QLatin1Char(',')).toUtf8() + '\n';
}

} // namespace AppCenterConfigFile
