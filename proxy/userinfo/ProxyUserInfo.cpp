#include "proxy/userinfo/ProxyUserInfo.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/files/WholeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QTextCodec>

namespace {

QString withoutLineBreaks(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

// Null for bytes that are not valid UTF-8.
QString strictUtf8(const QByteArray& bytes)
{
    QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0)
        return QString();
    return text.isNull() ? QString("") : text;
}

// The file's bytes, or none when it is missing; an oversized file is moved
// aside to "<path>.bak" and reads as missing.
bool readCapped(const QString& path, int cap, QByteArray& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > cap) {
        file.close();
        moveFile(path, path + QStringLiteral(".bak"));
        return false;
    }
    out = file.read(cap);
    return true;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // A file that cannot be written is left alone; the next change tries again.
    createDirectory(QFileInfo(path).path());
    if (writeWholeFile(path, bytes))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

ProxyUserInfo& ProxyUserInfo::shared()
{
    // Lives until the process exits; a pending save is not forced then.
    static ProxyUserInfo* info = new ProxyUserInfo(configDirectory());
    return *info;
}

ProxyUserInfo::ProxyUserInfo(const QString& folder)
    : m_domainPath(folder + QStringLiteral("DomainUserInfo.ini"))
    , m_globalPath(folder + QStringLiteral("GlobalUserInfo.ini"))
    , m_saveTimer(this, &ProxyUserInfo::saveTimerFired)
{
    load();
}

void ProxyUserInfo::load()
{
    loadDomainFile();
    loadGlobalFile();
}

void ProxyUserInfo::loadDomainFile()
{
    QByteArray bytes;
    if (!readCapped(m_domainPath, kDomainFileMax, bytes))
        return;
    // Whole lines, however long; a last line without its line feed counts too.
    for (const QByteArray& line : bytes.split('\n')) {
        const QString text = strictUtf8(line);
        const int equals = text.indexOf(QLatin1Char('='));
        // Host names shorter than 4 characters are not accepted.
        if (text.isNull() || equals < 4)
            continue;
        m_domainInfo.insert(text.left(equals), text.mid(equals + 1));
    }
}

void ProxyUserInfo::loadGlobalFile()
{
    QByteArray bytes;
    if (!readCapped(m_globalPath, kGlobalFileMax, bytes))
        return;
    const QString text = strictUtf8(bytes);
    if (!text.isNull())
        m_globalInfo = text;
}

void ProxyUserInfo::setDomainInfo(const QString& host, const QString& text)
{
    m_domainInfo.insert(withoutLineBreaks(host), withoutLineBreaks(text));
    scheduleSave(m_domainDirty);
}

void ProxyUserInfo::setGlobalInfo(const QString& text)
{
    m_globalInfo = withoutLineBreaks(text);
    scheduleSave(m_globalDirty);
}

void ProxyUserInfo::scheduleSave(bool& dirty)
{
    if (dirty)
        return;
    dirty = true;
    if (!m_saveTimer.isActive())
        m_saveTimer.startOneShot(1.0);
}

void ProxyUserInfo::saveTimerFired(Timer<ProxyUserInfo>*)
{
    if (m_domainDirty) {
        QByteArray bytes;
        for (auto it = m_domainInfo.cbegin(); it != m_domainInfo.cend(); ++it)
            bytes += it.key().toUtf8() + '=' + it.value().toUtf8() + '\n';
        writeFile(m_domainPath, bytes);
        m_domainDirty = false;
    }
    if (m_globalDirty) {
        writeFile(m_globalPath, m_globalInfo.toUtf8());
        m_globalDirty = false;
    }
}
