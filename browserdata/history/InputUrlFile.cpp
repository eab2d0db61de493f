/*
 * Reads the typed addresses line by line into a list, which is simply empty when the path is empty
 * or the file cannot be read.
 */
#include "browserdata/history/InputUrlFile.h"

#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/VqFileUtil.h"

InputUrlFile::InputUrlFile(const QString& path)
    : m_path(path)
{
}

std::vector<QString> InputUrlFile::read() const
{
    std::vector<QString> urls;
    if (m_path.isEmpty() || !fileExists(m_path))
        return urls;
    UniformDataHandler file;
    if (!file.open(m_path, VqFile::Read))
        return urls;
    QByteArray line;
    while (int(urls.size()) < kMaxEntries && file.readLine(line) > 0) {
        // "a.com" followed by CR LF gives "a.com"; a line without a CR is kept whole.
        const int cr = line.indexOf('\r');
        urls.push_back(QString::fromUtf8(cr < 0 ? line : line.left(cr)));
    }
    file.close();
    return urls;
}
