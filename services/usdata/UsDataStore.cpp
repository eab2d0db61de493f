/*
 * Reads and writes the files behind a UsDataModel. The identity and server list files go through
 * their own format classes, while resources are whole files found by name through resourcePath.
 * Nothing is cached here; the calls act on the disk and report failure by returning false.
 */
#include "services/usdata/UsDataStore.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/files/WholeFileWriter.h"
#include "platform/core/Clock.h"
#include "services/usdata/DataFileIO.h"
#include "services/usdata/UsBaseInfoFile.h"
#include "services/usdata/UsDataModel.h"
#include "services/usdata/UsResListFile.h"

namespace {
// A stored resource is a page with its images at most; far below this.
constexpr int64_t kMaxResourceBytes = 64 * 1024 * 1024;
}

bool UsDataStore::loadUsBaseInfo(QHash<QString, QString>& values) const
{
    return UsBaseInfoFile::read(UsDataModel::usBaseInfoPath(), values);
}

bool UsDataStore::saveUsBaseInfo() const
{
    return UsBaseInfoFile::write(UsDataModel::usBaseInfoPath(), m_model.baseInfo());
}

bool UsDataStore::loadUsResList() const
{
    // Read into a local list first, so a failed read leaves the model's list unchanged.
    UsServerList list;
    if (!UsResListFile::read(UsDataModel::usResListPath(), list, platform::Clock::now()))
        return false;
    for (auto& entry : list)
        m_model.appendEntry(std::move(entry));
    return true;
}

bool UsDataStore::saveUsResList() const
{
    return UsResListFile::write(UsDataModel::usResListPath(), m_model.serverList());
}

QString UsDataStore::resourcePath(const QString& name)
{
    const bool help = name == QLatin1String("lp_help") || name == QLatin1String("lp_error");
    const QString folder = help ? UsDataModel::helpDirectory() : UsDataModel::usdataDirectory();
    // Without a folder, the path is built from the data root instead, so it is not just the bare
    // name.
    if (folder.isEmpty())
        return dataRootPath() + QStringLiteral("Brisenda/usdata3/") + name;
    return folder + name;
}

bool UsDataStore::removeResource(const QString& name) const
{
    return removeFile(resourcePath(name));
}

bool UsDataStore::writeResource(const QString& name, const QByteArray& bytes) const
{
    const QString path = resourcePath(name);
    createDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))));
    // Empty bytes are refused before writing, so an existing file of that name is kept.
    return !bytes.isEmpty() && writeWholeFile(path, bytes);
}

bool UsDataStore::readResource(const QString& name, QByteArray& out) const
{
    return readDataFile(resourcePath(name), out, kMaxResourceBytes);
}
