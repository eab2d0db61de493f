#pragma once
#include "browserdata/agents/BookmarkEntry.h"

#include <QString>
#include <vector>

// YES when "." occurs before the text's last character ("a.b", ".com");
// no other check is made.
bool isLikelyUrl(const QString& text);

// The folder name field's filter: no space (either kind) inserted at the
// start, no slash or backslash anywhere.
bool isFolderNameEditAllowed(int position, const QString& inserted);

// What the bookmark editing screen keeps and decides, apart from its views.
// Edit type 0 adds the current page, 1 a new bookmark, 2 edits one.
class BookmarkEditForm {
public:
    BookmarkEditForm(int editType, platform::RefPtr<BookmarkEntry> item, const QString& location);

    int editType() const { return m_editType; }
    QString title;
    QString url;
    // Where the bookmark goes; changed by the folder picker.
    QString location;
    const QString& locationLast() const { return m_locationLast; }
    const platform::RefPtr<BookmarkEntry>& item() const { return m_item; }
    bool isSaved() const { return m_saved; }

    // Whether "Save" is enabled for the fields as they stand.
    bool canSave() const;
    // Adds (types 0, 1) or edits (type 2) through the bookmark agent.
    bool save();

private:
    int m_editType;
    platform::RefPtr<BookmarkEntry> m_item;
    QString m_locationLast;
    bool m_saved = false;
};

// The folder screen: create (type 0) or rename and move (type 1).
class FolderEditForm {
public:
    FolderEditForm(int type, const QString& folderName, const QString& folderLocation);

    QString name;
    // Set by the picker; "/" for the root.
    QString newLocation;
    // Runs when the user goes back; NO when nothing was done.
    bool save();
    // Sets the picked folder as the picker hands it over.
    void didSelectFolder(const QString& path);

private:
    int m_type;
    QString m_folderName;
    QString m_folderLocation;
};

// The folder picker's rows: "/" then a depth-first walk of the tree.
struct FolderPickerRow {
    QString path;
    QString text;      // the last component; null for "/" (the "Bookmark" text)
    int level = 0;     // components counting the empty first one; 0 for "/"
    bool checked = false;
    bool enabled = true;
};

// fromFolderName set: rows the move test refuses are disabled.
std::vector<FolderPickerRow> folderPickerRows(const QString& location, const QString& fromFolderName = QString(),
                                              const QString& originLocation = QString(),
                                              const QString& changedFolderName = QString());
