/*
 * Treats a folder on disk as a photo album. Nothing is cached: listing the pictures reads the
 * folder anew, so files added or removed by others show up on the next call. Saving encodes the
 * image first and then looks for an unused file name.
 */
#include "platform/ui/controls/PhotoLibrary.h"

#include "platform/ui/controls/ImageEncoding.h"

#include <QDir>
#include <QSaveFile>

namespace ui {

namespace {

const QStringList& pictureFilters()
{
    static const QStringList filters = {"*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.JPEG",
                                        "*.gif", "*.GIF", "*.bmp", "*.BMP"};
    return filters;
}

} // namespace

PhotoLibrary& PhotoLibrary::shared()
{
    static PhotoLibrary library;
    return library;
}

void PhotoLibrary::setFolder(const QString& folder)
{
    m_folder = folder;
}

QStringList PhotoLibrary::picturePaths() const
{
    QStringList paths;
    // An empty path must stop here, since QDir would take it for the current directory.
    if (m_folder.isEmpty())
        return paths;
    QDir dir(m_folder);
    if (!dir.exists())
        return paths;
    const QStringList names = dir.entryList(pictureFilters(), QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names)
        paths << dir.absoluteFilePath(name);
    return paths;
}

bool PhotoLibrary::hasPictures() const
{
    return !picturePaths().isEmpty();
}

QString PhotoLibrary::saveImage(const QImage& image, QString* error)
{
    // Sets the reason if the caller wants one and returns the null string that marks a failure; a
    // successful save leaves *error untouched.
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return QString();
    };
    if (image.isNull())
        return fail(QStringLiteral("no image to save"));
    if (m_folder.isEmpty())
        return fail(QStringLiteral("the photo album is not available"));
    QDir dir(m_folder);
    // Creates missing parent folders too and succeeds when the folder is already there.
    if (!dir.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("cannot create the album folder ") + m_folder);
    const QByteArray bytes = imagePNGRepresentation(image);
    if (bytes.isEmpty())
        return fail(QStringLiteral("cannot encode the image"));
    // The next free number; QSaveFile writes to a temporary file and renames.
    for (int index = 1; index < 100000; ++index) {
        // Padded to four digits: 7 gives IMG_0007.PNG and 12345 gives IMG_12345.PNG. Gaps are
        // reused, so with 1 and 3 taken the image becomes number 2.
        const QString path = dir.absoluteFilePath(QStringLiteral("IMG_%1.PNG").arg(index, 4, 10, QLatin1Char('0')));
        if (QFileInfo::exists(path))
            continue;
        QSaveFile file(path);
        // A short write counts as a failure. Without a successful commit() the target path is not
        // created, so no partial picture appears in the album.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            return fail(QStringLiteral("cannot write ") + path);
        return path;
    }
    return fail(QStringLiteral("the album is full"));
}

} // namespace ui
