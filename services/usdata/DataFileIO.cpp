/*
 * Collects the file in a local buffer and hands it over only at the end, so no failure on the way
 * can leave the caller's array half filled.
 */
#include "services/usdata/DataFileIO.h"
#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/VqFile.h"

bool readDataFile(const QString& path, QByteArray& out, int64_t maxBytes)
{
    UniformDataHandler file;
    if (path.isEmpty() || !file.open(path, VqFile::Read))
        return false;
    QByteArray bytes;
    char piece[4096];
    for (;;) {
        const int64_t n = file.read(piece, sizeof piece);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        // Tested before the append: with a limit of 65536, sixteen full pieces pass and one byte
        // more fails.
        if (bytes.size() + n > maxBytes)
            return false;
        bytes.append(piece, int(n));
    }
    if (bytes.isEmpty())
        return false;
    out = bytes;
    return true;
}
