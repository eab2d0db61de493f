/*
 * Brings the bundle's data folder into the documents folder. A missing target is copied whole; an
 * existing one first gets its "usdata2" folder if that is absent, and then the single files it
 * lacks. Whole folders go through copyFolderInto, which builds them under a ".tmp" name and
 * renames them at the end.
 */
#include "foundation/startup/BundleDataCopy.h"

#include "foundation/files/FilePaths.h"
#include "foundation/files/VqFileUtil.h"

#include <QDir>
#include <cstdio>

namespace {

QString joined(QString base, const char* relative)
{
    joinPath(base, QLatin1String(relative));
    return base;
}

bool copyFolderInto(const QString& from, const QString& to)
{
    const QString partial = to + QStringLiteral(".tmp");
    removeDirectory(partial, true); // left over by an interrupted run
    if (!copyFile(from, partial) || !moveFile(partial, to)) {
        removeDirectory(partial, true);
        std::fprintf(stderr, "start-up: could not copy %s to %s\n", qPrintable(from), qPrintable(to));
        return false;
    }
    return true;
}

// Files a newer bundle brings (its packed built-in pages) reach a data root
// copied before: each file of the bundle's folders that the root lacks is
// copied by itself; nothing present is replaced.
bool copyMissingFiles(const QString& source, const QString& target)
{
    bool ok = true;
    // Looks one level down only: files directly in the source and files in deeper folders are not
    // compared.
    for (const QString& folder : QDir(source).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString from = source + QLatin1Char('/') + folder;
        const QString to = target + QLatin1Char('/') + folder;
        for (const QString& file : QDir(from).entryList(QDir::Files)) {
            const QString copy = to + QLatin1Char('/') + file;
            if (fileExists(copy))
                continue;
            if (!createDirectory(to) || !copyFile(from + QLatin1Char('/') + file, copy)) {
                std::fprintf(stderr, "start-up: could not copy %s to %s\n", qPrintable(from + QLatin1Char('/') + file), qPrintable(copy));
                ok = false;
            }
        }
    }
    return ok;
}

} // namespace

bool copyBundleData(const QString& bundleResFolder, const QString& documentsFolder)
{
    const QString source = joined(bundleResFolder, "Brisenda");
    const QString target = joined(documentsFolder, "Brisenda");
    // A bundle without the data folder has nothing due, which counts as success.
    if (!directoryExists(source))
        return true;
    if (!directoryExists(target))
        return copyFolderInto(source, target);
    const QString sourceData = joined(source, "usdata2");
    const QString targetData = joined(target, "usdata2");
    // This must come before copyMissingFiles, which would create "usdata2" itself and fill it file
    // by file. Returning on failure keeps the folder absent, so the next run tries the whole copy
    // again.
    if (!directoryExists(targetData) && directoryExists(sourceData) && !copyFolderInto(sourceData, targetData))
        return false;
    return copyMissingFiles(source, target);
}
