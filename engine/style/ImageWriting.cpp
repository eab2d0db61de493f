/*
 * Encodes the JPEG in memory first, so a failed encoding returns false before anything is written
 * to the path.
 */
#include "engine/style/ImageWriting.h"

#include "foundation/files/WholeFileWriter.h"
#include "platform/ui/controls/ImageEncoding.h"

bool writeImageAsJPEG(const QString& path, const QImage& image)
{
    if (image.isNull() || path.isEmpty())
        return false;
    const QByteArray bytes = ui::imageJPEGRepresentation(image, 1.0);
    if (bytes.isEmpty())
        return false;
    return writeWholeFile(path, bytes);
}
