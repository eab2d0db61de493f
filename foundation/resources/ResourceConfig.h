#pragma once
#include <QHash>
#include <QString>

// The resource map that comes with the bundle ("res.ini"): names of strings,
// images, folders and files that the rest of the system looks up instead of
// hard-coding them, and the local strings the core context takes over.
// Loaded once on first use and only read afterwards, from any thread.
class ResourceConfig {
public:
    using Table = QHash<QString, QString>;

    // Created and loaded from the bundle on first use; never destroyed.
    static ResourceConfig& instance();

    ResourceConfig() = default;

    // Loads the bundle's "res/Brisenda/setting/res.ini".
    bool loadDefault();
    // False, tables unchanged, when the file does not load. Each of Strings,
    // Images, Dirs and Files that is present replaces its table (values kept
    // as written, quotes included); LocalStr keys are set with quotes stripped.
    bool load(const QString& path);

    // The value with quotes stripped, or a null string when absent.
    static QString tableValue(const Table& table, const QString& name);
    QString fileName(const QString& name) const;
    // A Strings entry, quotes stripped; null when absent.
    QString string(const QString& name) const { return tableValue(m_strings, name); }
    // The Files entry of an image, quotes stripped; null when absent.
    QString imagePath(const QString& name) const { return fileName(name); }
    // The data root joined with the Dirs entry, created with its parents and
    // ending in "/"; null for an absent name or a folder that cannot be made.
    QString directory(const QString& name) const;
    // directory(folder) + fileName(file); null unless both are non-empty.
    QString filePath(const QString& folderName, const QString& fileName) const;

    const Table& strings() const { return m_strings; }
    const Table& images() const { return m_images; }
    const Table& dirs() const { return m_dirs; }
    const Table& files() const { return m_files; }
    const Table& localStrings() const { return m_localStrings; }

private:
    Table m_strings;
    Table m_images;
    Table m_dirs;
    Table m_files;
    Table m_localStrings;
};
