#pragma once
#include <QString>
#include <QStringList>

// The folder that holds downloaded files, remembered as setting 55: its
// sub-folders (sorted) and files, and removal of entries. Main thread only.
class DownloadFolder {
public:
    DownloadFolder();

    void refresh();
    // A name inside the folder; false when nothing was removed.
    bool removeEntry(const QString& name, bool isFolder);

    const QString& root() const { return m_root; }
    const QString& folder() const { return m_folder; }
    const QStringList& subFolders() const { return m_subFolders; }
    const QStringList& files() const { return m_files; }

private:
    void list();
    void store();

    QString m_root;
    QString m_folder;
    QStringList m_subFolders;
    QStringList m_files;
};
