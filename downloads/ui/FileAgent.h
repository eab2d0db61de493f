#pragma once
#include <QString>
#include <cstdint>
#include <memory>

class DownloadFolder;

// The file list's door to the download folder: its files by index, with
// sizes and deletion. Sub-folders are never listed or touched. Main thread only.
class FileAgent {
public:
    // The shared agent, alive while someone holds it.
    static std::shared_ptr<FileAgent> standardFileAgent();

    FileAgent();
    ~FileAgent();
    FileAgent(const FileAgent&) = delete;
    FileAgent& operator=(const FileAgent&) = delete;

    void updateDirAndFiles();
    int fileCount() const;
    // The folder, ending with "/"; empty when there is none.
    QString getDirectory() const;
    // index in 0 .. fileCount() - 1.
    QString nameAtIndex(int index) const;
    QString absolutePathAtIndex(int index) const;
    // 0 for a file that cannot be opened.
    uint64_t fileSizeAtIndex(int index) const;
    // On success the folder is listed again and later indices move up.
    bool deleteAtIndex(int index);
    // Stops at the first file that cannot be removed.
    void deleteAllFiles();

private:
    std::unique_ptr<DownloadFolder> m_fileModel;
};
