#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

class BookmarkItem;

// The bookmark file: UTF-8, CR LF lines, a header line, then three lines a
// record: "id;parent id;type", the title, and the url (empty but for
// bookmarks). The first record is the root.
class BookmarkFile {
public:
    static constexpr const char* kHeader = "[Bookmark ver=1.0]\r\n";

    struct Record {
        int id = 0;
        int parentId = -1;
        int type = 2;
        QString title;
        QString url;
    };

    // Appends every record up to the first malformed one. Reading creates no
    // file: a missing file has no records. False when the file exists and
    // cannot be opened.
    static bool read(const QString& path, std::vector<Record>& out);

    // Numbers the tree (the root 0, then each folder's children as one
    // block, counting from 1) and answers the file's bytes. Line breaks in
    // titles and addresses are written as spaces.
    static QByteArray serialize(BookmarkItem& root);
};
