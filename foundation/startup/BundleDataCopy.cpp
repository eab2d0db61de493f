#include "foundation/startup/BundleDataCopy.h"

#include "foundation/files/FilePaths.h"
#include "foundation/files/VqFileUtil.h"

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

} // namespace

bool copyBundleData(const QString& bundleResFolder, const QString& documentsFolder)
{
    const QString source = joined(bundleResFolder, "Brisenda");
    const QString target = joined(documentsFolder, "Brisenda");
    if (!directoryExists(source))
        return true;
    if (!directoryExists(target))
        return copyFolderInto(source, target);
    const QString sourceData = joined(source, "usdata2");
    const QString targetData = joined(target, "usdata2");
    if (!directoryExists(targetData) && directoryExists(sourceData))
        return copyFolderInto(sourceData, targetData);
    return true;
}
