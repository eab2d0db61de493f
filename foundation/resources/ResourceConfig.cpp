/*
 * Looks up names from the bundle's resource file and turns some of them into paths under the data
 * root. load() fills the tables, tableValue() is the shared lookup that strips quotes, and
 * directory() and filePath() build on it. A folder is created at the moment its path is asked for,
 * so path lookups touch the disk. Absence travels up as a null string through each step.
 */
#include "foundation/resources/ResourceConfig.h"

#include "foundation/config/IniFile.h"
#include "foundation/device/DeviceHelpers.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/FilePaths.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/resources/ValueConversions.h"

namespace {

ResourceConfig::Table tableOf(const IniSection& section)
{
    ResourceConfig::Table table;
    for (const auto& [key, value] : section.values())
        table.insert(key, value);
    return table;
}

} // namespace

ResourceConfig& ResourceConfig::instance()
{
    // The static's initialiser runs once even when threads race here, and the others wait until
    // the tables are loaded.
    static ResourceConfig* config = [] {
        auto* created = new ResourceConfig();
        created->loadDefault();
        return created;
    }();
    return *config;
}

bool ResourceConfig::loadDefault()
{
    return load(bundleResourcePath() + QStringLiteral("/Brisenda/setting/res.ini"));
}

bool ResourceConfig::load(const QString& path)
{
    IniFile ini;
    // Returning before any table is touched keeps the old contents when the file fails to load.
    if (!ini.loadFromFile(path))
        return false;
    const std::pair<const char*, Table*> replaced[] = {
        {"Strings", &m_strings}, {"Images", &m_images}, {"Dirs", &m_dirs}, {"Files", &m_files}};
    for (const auto& [name, table] : replaced) {
        if (const IniSection* section = ini.section(QString::fromLatin1(name)))
            *table = tableOf(*section);
    }
    // These keys are merged rather than replaced: a key from an earlier load that the new file
    // lacks stays.
    if (const IniSection* local = ini.section(QStringLiteral("LocalStr"))) {
        for (const auto& [key, value] : local->values())
            m_localStrings.insert(key, stripQuotes(value));
    }
    return true;
}

QString ResourceConfig::tableValue(const Table& table, const QString& name)
{
    const auto it = table.constFind(name);
    return it == table.constEnd() ? QString() : stripQuotes(it.value());
}

QString ResourceConfig::fileName(const QString& name) const
{
    return tableValue(m_files, name);
}

QString ResourceConfig::directory(const QString& name) const
{
    const QString folder = tableValue(m_dirs, name);
    if (folder.isNull())
        return QString();
    QString path = dataRootPath();
    joinPath(path, folder);
    if (!createDirectory(path))
        return QString();
    ensureTrailingSlash(path);
    return path;
}

QString ResourceConfig::filePath(const QString& folderName, const QString& file) const
{
    const QString folder = directory(folderName);
    const QString name = fileName(file);
    // directory() has already run, so the folder exists even when the file name is unknown.
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    return folder + name;
}
