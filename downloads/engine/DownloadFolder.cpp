/*
 * Chooses the download folder, keeps its path in the settings and lists or deletes what is in it.
 * The constructor takes the remembered folder if it passes the checks, else a default one under
 * the caches root. A default folder that exists is listed at once, but for a remembered one the
 * lists stay empty until refresh() is called. m_folder ends with a slash after construction, and
 * removeEntry() relies on that to build paths.
 */
#include "downloads/engine/DownloadFolder.h"
#include "downloads/engine/DownloadFileTypes.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/AppInfoUtil.h"
#include "foundation/files/FilePaths.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/settings/CSettingManager.h"

namespace {

constexpr int kLastFileBrowsePath = 55;

// Lower-case forms, unit by unit; a prefix comes first.
bool lessByLowerCase(const QString& a, const QString& b)
{
    return a.toLower() < b.toLower();
}

} // namespace

DownloadFolder::DownloadFolder()
{
    CSettingManager* settings = CSettingManager::instance();
    m_folder = settings->values().record.LastFileBrowsePath;
    FileSystemInfo info;
    info.kind = 2;
    freeDiskSpace(info, QString());
    m_root = info.rootPath.isEmpty() ? QStringLiteral("/sdcard") : info.rootPath;
    ensureTrailingSlash(m_root);
    // m_root already has its trailing slash here, so "/sdcard2/x" does not pass for a folder of
    // "/sdcard/".
    if (m_folder.isEmpty() || !directoryExists(m_folder) || !m_folder.contains(m_root)) {
        m_folder = cachesRoot() + QStringLiteral("VqDownloads/");
        if (!directoryExists(m_folder))
            createDirectory(m_folder);
        // Tested again because creation can fail; a folder that could not be made is not stored.
        if (directoryExists(m_folder)) {
            store();
            list();
        }
    } else {
        ensureTrailingSlash(m_folder);
    }
}

void DownloadFolder::store()
{
    CSettingManager* settings = CSettingManager::instance();
    // Writes the setting only when the path differs.
    if (settings->values().record.LastFileBrowsePath != m_folder)
        settings->setValue(kLastFileBrowsePath, m_folder);
}

void DownloadFolder::list()
{
    m_subFolders.clear();
    m_files.clear();
    listDirectoryFiltered(m_folder, m_subFolders, m_files);
    // Exchange sort: each position takes the smallest of the names after it.
    for (int i = 0; i < m_subFolders.size(); ++i) {
        // "b", "C", "a" becomes "a", "C", "b" in the first round and "a", "b", "C" in the second.
        // Files are left in the order they were listed.
        for (int j = i + 1; j < m_subFolders.size(); ++j) {
            if (lessByLowerCase(m_subFolders[j], m_subFolders[i]))
                m_subFolders.swapItemsAt(i, j);
        }
    }
}

void DownloadFolder::refresh()
{
    m_subFolders.clear();
    m_files.clear();
    // If the folder has gone, both lists stay empty and the setting keeps its value.
    if (!directoryExists(m_folder))
        return;
    store();
    list();
}

bool DownloadFolder::removeEntry(const QString& name, bool isFolder)
{
    // Names come from the screens: only entries directly inside the folder.
    if (safeDownloadName(name, true).isEmpty())
        return false;
    // Uses the name as given, not the fitted one, so that an entry whose name fitting would change
    // is still found.
    const QString path = m_folder + name;
    bool removed = false;
    if (isFolder)
        removed = directoryExists(path) && removeFileNormalized(path, true);
    else
        removed = isExistingFile(path) && removeFile(path); // never a folder: removeFile takes empty ones
    // The lists are read again only after a removal, so a refused or failed one leaves them as
    // they were.
    if (removed)
        refresh();
    return removed;
}
