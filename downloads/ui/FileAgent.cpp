/*
 * Answers questions about the download folder by passing them to one DownloadFolder and turning
 * indices into names and full paths. Indices refer to the latest listing, so they must not be kept
 * across a refresh or a deletion.
 */
#include "downloads/ui/FileAgent.h"

#include "downloads/engine/DownloadFolder.h"
#include "foundation/files/IFile.h"
#include "foundation/files/UniformDataHandler.h"

std::shared_ptr<FileAgent> FileAgent::standardFileAgent()
{
    // A weak pointer lets the agent go with its last holder; the next call then makes a new one.
    static std::weak_ptr<FileAgent> shared;
    std::shared_ptr<FileAgent> agent = shared.lock();
    if (!agent) {
        agent = std::make_shared<FileAgent>();
        shared = agent;
    }
    return agent;
}

FileAgent::FileAgent()
    : m_fileModel(std::make_unique<DownloadFolder>())
{
}

// Defined here because the header only forward declares DownloadFolder, and unique_ptr needs the
// full type to delete it.
FileAgent::~FileAgent() = default;

void FileAgent::updateDirAndFiles() { m_fileModel->refresh(); }
int FileAgent::fileCount() const { return int(m_fileModel->files().size()); }
QString FileAgent::getDirectory() const { return m_fileModel->folder().isNull() ? QString(QLatin1String("")) : m_fileModel->folder(); }

QString FileAgent::nameAtIndex(int index) const
{
    const QString& name = m_fileModel->files().at(index);
    return name.isNull() ? QString(QLatin1String("")) : name;
}

QString FileAgent::absolutePathAtIndex(int index) const
{
    // Plain joining works because the folder already ends with a slash.
    return getDirectory() + nameAtIndex(index);
}

uint64_t FileAgent::fileSizeAtIndex(int index) const
{
    UniformDataHandler handler;
    if (!handler.open(absolutePathAtIndex(index), IFile::Read))
        return 0;
    const int64_t size = handler.size();
    handler.close();
    return size > 0 ? uint64_t(size) : 0;
}

bool FileAgent::deleteAtIndex(int index)
{
    return m_fileModel->removeEntry(nameAtIndex(index), false);
}

void FileAgent::deleteAllFiles()
{
    // Index 0 each time, since the rest move up after a removal; a failed removal ends the loop
    // instead of repeating for ever.
    while (fileCount() > 0 && deleteAtIndex(0)) { }
}
