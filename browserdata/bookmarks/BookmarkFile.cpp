/*
 * Translates between the bookmark tree and its file format. Reading gives a flat list of records
 * whose parent ids describe the tree, leaving the linking to the caller. Writing renumbers the
 * nodes themselves while it goes and returns bytes, leaving the saving to the caller.
 */
#include "browserdata/bookmarks/BookmarkFile.h"

#include "browserdata/StoredText.h"
#include "browserdata/bookmarks/BookmarkItem.h"
#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/resources/ValueConversions.h"

#include <QStringList>
#include <algorithm>

namespace {

bool readRecord(UniformDataHandler& file, BookmarkFile::Record& record)
{
    QByteArray lines[3];
    for (QByteArray& line : lines) {
        // All three lines must be there, so a record cut off at the end of the file is dropped
        // whole.
        if (file.readLine(line) <= 0)
            return false;
    }
    const QString numbers = decodeStoredLine(lines[0]);
    const QStringList pieces = numbers.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (pieces.size() < 3)
        return false;
    // Negative ids and types are raised to 0, but the parent id keeps its sign because the root is
    // written with -1.
    record.id = std::max(0, valueToInt(pieces[0]));
    record.parentId = valueToInt(pieces[1]);
    record.type = std::max(0, valueToInt(pieces[2]));
    record.title = decodeStoredLine(lines[1]);
    record.url = decodeStoredLine(lines[2]);
    return true;
}

void appendRecord(QByteArray& bytes, const BookmarkItem& node, const QString& title, const QString& url)
{
    bytes += QByteArray::number(node.id()) + ';' + QByteArray::number(node.parentId()) + ';'
        + QByteArray::number(node.type()) + "\r\n";
    bytes += withoutLineBreaks(title).toUtf8() + "\r\n";
    bytes += withoutLineBreaks(url).toUtf8() + "\r\n";
}

void appendChildren(QByteArray& bytes, BookmarkItem& folder, int& counter)
{
    // Numbers all children before going deeper. A root holding folders A and B and bookmark C
    // gives them 1, 2 and 3, and A's first child gets 4. The folder's own id must be set by now,
    // as the children copy it.
    for (const auto& child : folder.children()) {
        child->setId(++counter);
        child->setParentId(folder.id());
        appendRecord(bytes, *child, child->title(),
                     child->type() == BookmarkItem::Bookmark ? child->url() : QString());
    }
    for (const auto& child : folder.children()) {
        if (child->childCount())
            appendChildren(bytes, *child, counter);
    }
}

} // namespace

bool BookmarkFile::read(const QString& path, std::vector<Record>& out)
{
    if (path.isEmpty())
        return false;
    if (!fileExists(path))
        return true;
    UniformDataHandler file;
    if (!file.open(path, VqFile::Read))
        return false;
    QByteArray header;
    if (file.readLine(header) > 0) {
        for (;;) {
            Record record;
            // A bad record ends the reading without making it fail: the records before it are kept
            // and the answer is still true.
            if (!readRecord(file, record))
                break;
            out.push_back(std::move(record));
        }
    }
    file.close();
    return true;
}

// Changes the ids and parent ids in the live tree, so ids noted before a save may name other nodes
// afterwards.
QByteArray BookmarkFile::serialize(BookmarkItem& root)
{
    QByteArray bytes(kHeader);
    root.setId(0);
    root.setParentId(-1);
    appendRecord(bytes, root, QString(), QString());
    int counter = 0;
    appendChildren(bytes, root, counter);
    return bytes;
}
