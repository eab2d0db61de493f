/*
 * Keeps the extension records and the public information in two hash tables, each backed by a file
 * in the configuration folder. The constructor loads both; a record added later is in memory at
 * once and reaches its file through a one-shot timer, or through the destructor if that save is
 * still pending. Public information is written immediately when a "k2" record arrives. Lookups for
 * a host first pass the record's domain list.
 */
#include "net/params/VqPageBusinessManager.h"
#include "net/params/DomainSuffix.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/TextFileReader.h"
#include "foundation/files/TextFileWriter.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/text/TextConversion.h"
#include "net/codec/M9Codec.h"
#include "net/codec/XorScrambler.h"
#include <QtDebug>

namespace {
VqPageBusinessManager* g_manager = nullptr;

constexpr int kLineLimit = 1024;

QString extFilePath()
{
    return configDirectory() + QStringLiteral("vq_ext_info.dat");
}

QString pubInfoPath()
{
    return configDirectory() + QStringLiteral("brisenda_pubinfo.ini");
}

void ensureConfigDirectory()
{
    if (!directoryExists(configDirectory()))
        createDirectory(configDirectory());
}

// Every line of a file, without its "\n"; a line longer than the limit is
// cut there and the rest of it skipped.
template<typename Each>
void forEachLine(const QString& path, Each each)
{
    TextFileReader reader(path);
    if (!reader.open())
        return;
    char buffer[kLineLimit + 1];
    bool skipping = false;
    for (;;) {
        bool truncated = false;
        const int n = reader.readLine(buffer, kLineLimit, truncated);
        if (n < 0)
            break;
        // Skipping lags one read behind: a line that comes in three pieces reports truncated as
        // true, true, false. The first piece is handed on, the other two are dropped, and the next
        // line is read normally.
        const bool wasSkipping = skipping;
        skipping = truncated;
        if (wasSkipping)
            continue;
        QByteArray line(buffer, n);
        if (line.endsWith('\n'))
            line.chop(1);
        each(line);
    }
    reader.close();
}

QString withoutPort(const QString& text)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    return colon < 0 ? text : text.left(colon);
}
}

VqPageBusinessManager& VqPageBusinessManager::instance()
{
    if (!g_manager) {
        PageBusinessConfig config;
        QString error;
        // The manager is created even without a configuration. No host then counts as own, and
        // records of pages are refused because the key is empty.
        if (!PageBusinessConfig::loadFromBundle(config, &error))
            qWarning("page business parameters without configuration: %s", qPrintable(error));
        g_manager = new VqPageBusinessManager(config);
    }
    return *g_manager;
}

bool VqPageBusinessManager::exists()
{
    return g_manager != nullptr;
}

void VqPageBusinessManager::destroyInstance()
{
    // Deleting may still write a pending save. References obtained from instance() are invalid
    // afterwards, and the next call of instance() loads the files again.
    delete g_manager;
    g_manager = nullptr;
}

VqPageBusinessManager::VqPageBusinessManager(const PageBusinessConfig& config)
    : m_config(config)
    , m_saveTimer(this, &VqPageBusinessManager::onSaveTimer)
{
    loadExtFile();
    loadPubInfo();
}

VqPageBusinessManager::~VqPageBusinessManager()
{
    // A pending save is not lost with the manager.
    if (m_saveTimer.isActive()) {
        m_saveTimer.stop();
        saveExtFile();
    }
}

// An injected source takes precedence over the settings manager, which is used only if it already
// exists. With neither, the values are default-constructed and the parameter strings carry empty
// fields.
ClientParamValues VqPageBusinessManager::values() const
{
    if (m_valuesSource)
        return m_valuesSource();
    ClientParamValues v;
    if (CSettingManager* settings = CSettingManager::existingInstance()) {
        v.identity = settings->snapshot()->identity;
        v.userAgent = settings->userAgent();
    }
    return v;
}

void VqPageBusinessManager::addPubParamItems(const std::vector<PubParamFields>& items)
{
    for (const PubParamFields& item : items) {
        bool error = false;
        // name and chk stay empty on purpose: that is how parseExtParam recognizes a server record
        // in the file and accepts it without a check.
        VqExtParam r;
        r.code = decodeUTF8CString(item.code, error);
        r.val = decodeUTF8CString(item.val, error);
        r.doms = decodeUTF8CString(item.doms, error);
        // A built-in code would be refused at the next load anyway.
        if (r.code.isEmpty() || QString::fromLatin1(kBuiltInParamCodes).contains(r.code, Qt::CaseInsensitive))
            continue;
        addExtParam(r);
    }
}

bool VqPageBusinessManager::addRecord(const QString& hostName, const QString& text)
{
    VqExtParam r;
    if (!parseExtParam(hostName, text, r, true, m_config))
        return false;
    addExtParam(r);
    return true;
}

void VqPageBusinessManager::addExtParam(const VqExtParam& record)
{
    // A record with the same code is replaced, whatever its origin; codes are compared in exact
    // case.
    m_extParams.insert(record.code, record);
    // The file is left to the timer, so a batch of records does not rewrite it once per record.
    m_saveTimer.startOneShot(1.0);
    if (record.code == QLatin1String("k2")) {
        m_pubInfo.insert(QStringLiteral("k2"), record.val);
        savePubInfo();
    }
}

// Ignores the record's domains; use extValueForHost for anything that is sent to a host.
QString VqPageBusinessManager::lookupValue(const QString& code) const
{
    const auto it = m_extParams.constFind(code);
    return it == m_extParams.constEnd() ? QString() : it->val;
}

bool VqPageBusinessManager::isOwnHost(const QString& host) const
{
    for (const QString& domain : m_config.ownDomains) {
        if (endsOnDotBoundary(host, domain))
            return true;
    }
    return false;
}

QString VqPageBusinessManager::extValueForHost(const QString& host, const QString& code) const
{
    const auto it = m_extParams.constFind(code);
    if (it == m_extParams.constEnd())
        return QString();
    const QString bareHost = withoutPort(host);
    // The pieces are tried in order and "$VQ" ends the search either way. For a foreign host
    // "$VQ,*" therefore gives null, while "*,$VQ" gives the value. An empty list allows no host.
    for (const QString& piece : it->doms.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (piece.compare(QLatin1String("$VQ"), Qt::CaseInsensitive) == 0)
            return isOwnHost(bareHost) ? it->val : QString();
        if (piece == QLatin1String("*"))
            return it->val;
        if (endsOnDotBoundary(bareHost, withoutPort(piece)))
            return it->val;
    }
    return QString();
}

void VqPageBusinessManager::loadExtFile()
{
    forEachLine(extFilePath(), [this](const QByteArray& line) {
        M9Codec codec;
        // A line that cannot be decoded is passed over and the rest still load. The next save
        // writes only what is in memory, so such a line then disappears from the file.
        if (line.isEmpty() || codec.decode(line.constData(), line.size()) != VqCodec::kM9Ok)
            return;
        // Written as UTF-8, so read back as UTF-8.
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(codec.data()), codec.length());
        const int comma = text.indexOf(QLatin1Char(','));
        if (comma < 0)
            return;
        VqExtParam r;
        // The record goes straight into the table, not through addExtParam, so loading neither
        // starts the save timer nor touches the public information. Of two lines with the same
        // code the later one stays.
        if (parseExtParam(text.left(comma), text.mid(comma + 1), r, false, m_config))
            m_extParams.insert(r.code, r);
    });
}

void VqPageBusinessManager::saveExtFile()
{
    ensureConfigDirectory();
    TextFileWriter writer(extFilePath());
    if (!writer.open(0, 0, true))
        return;
    // as_const keeps the loop from detaching the hash. The order of the lines is the hash's and
    // carries no meaning.
    for (const VqExtParam& r : std::as_const(m_extParams)) {
        const QByteArray text = extParamLine(r).toUtf8();
        QByteArray scrambled;
        // loadExtFile reads these bytes with M9Codec, so the scrambling here and the decoding
        // there must be changed together.
        if (!XorScrambler::encode(text.constData(), text.size(), scrambled)) {
            qWarning("extension parameters not saved: no scrambler key");
            return;
        }
        writer.writeLine(scrambled.constData(), scrambled.size());
    }
    if (!writer.close())
        qWarning("extension parameters could not be written");
}

void VqPageBusinessManager::loadPubInfo()
{
    ensureConfigDirectory();
    forEachLine(pubInfoPath(), [this](const QByteArray& bytes) {
        QString line = QString::fromUtf8(bytes);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The first "=" separates, so "k2=a=b" gives the key "k2" and the value "a=b". A line
        // without one is not kept and is gone after the next save.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0)
            m_pubInfo.insert(line.left(eq), line.mid(eq + 1));
    });
}

// Rewrites the whole file from the table, entries loaded at the start included.
void VqPageBusinessManager::savePubInfo()
{
    ensureConfigDirectory();
    TextFileWriter writer(pubInfoPath());
    if (!writer.open(0, 0, true))
        return;
    for (auto it = m_pubInfo.cbegin(); it != m_pubInfo.cend(); ++it)
        writer.writeStringLine(it.key() + QLatin1Char('=') + it.value());
    if (!writer.close())
        qWarning("public information could not be written");
}

void VqPageBusinessManager::onSaveTimer(Timer<VqPageBusinessManager>*)
{
    saveExtFile();
}
