#pragma once
#include "foundation/files/AppFolders.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/files/WholeFileWriter.h"
#include "foundation/languages/LanguageImpl.h"
#include "foundation/resources/ResourceConfig.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "net/codec/ProtocolKeys.h"
#include "net/http/NetworkAdapterVq.h"
#include "services/mobile/MobileInfo.h"
#include "services/proto/ResourceMessages.h"
#include "services/usdata/ServerDataCommand.h"
#include "platform/core/RunLoop.h"
#include "tests/support/ServicesPeer.h"
#include "tests/support/TempDir.h"
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <typeinfo>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <functional>
#include <ostream>
#include <gtest/gtest.h>

// Readable failures of QString comparisons.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace servicestest {

// Serves the main thread's loop until done() holds; false after a long guard
// (a hang, reported as a failure instead of blocking the run).
inline bool pumpUntil(const std::function<bool()>& done, double guardSeconds = 20)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(guardSeconds);
    while (std::chrono::steady_clock::now() < end) {
        if (platform::RunLoop::main().runUntil(done, 0.005))
            return true;
    }
    return done();
}

// Serves the main loop for a while, for showing that nothing more arrives.
inline void pumpFor(double seconds)
{
    pumpUntil([] { return false; }, seconds);
}

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    createDirectory(path.left(path.lastIndexOf(QLatin1Char('/'))));
    return writeWholeFile(path, bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The requests the peer logged, as JSON objects.
inline QList<QJsonObject> loggedRequests(const testsupport::ServicesPeer& peer)
{
    QList<QJsonObject> out;
    for (const std::string& line : peer.requests())
        out << QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    return out;
}

// Records what reaches the engine thread as server data: "kind name class"
// (class "-" for none), and the local pages as "page key title".
class RecordingReceiver : public IServerDataReceiver {
public:
    void dispatchServerData(int kind, const QString& name, std::unique_ptr<Message> message) override
    {
        QString cls = QStringLiteral("-");
        if (message)
            cls = QString::fromLatin1(typeid(*message).name()).remove(QRegularExpression("^[0-9]+"));
        add(QStringLiteral("%1 %2 %3").arg(kind).arg(name, cls));
    }
    void cacheLocalPage(const QString& key, const Xhtml2& page) override
    {
        add(QStringLiteral("page %1 %2").arg(key, page.ptitle.toByteArray()));
    }
    // Waits (re-entrant on nothing: the engine thread delivers) until n have come.
    bool waitForCount(int n, double seconds = 20)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cond.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_events.size() >= n; });
    }
    QStringList events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }

private:
    void add(const QString& event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events << event;
        m_cond.notify_all();
    }
    mutable std::mutex m_mutex;
    std::condition_variable m_cond;
    QStringList m_events;
};

// A fixed device for mobile information, installed once per process.
class TestMobileEnvironment : public IMobileEnvironment {
public:
    QString deviceIdentifier() const override { return QStringLiteral("0123456789abcdef0123456789"); }
    QString deviceMachineName() const override { return QStringLiteral("Tablet2,1"); }
    QString clientModelText() const override { return QString(); }
    void setClientModelText(const QString&) override { }
    void setClientScreenSize(int, int) override { }
};

inline MobileInfo* installMobileInfo()
{
    static TestMobileEnvironment environment;
    MobileInfo::setEnvironment(&environment);
    return MobileInfo::instance();
}

// The hex body of one reply description of the services peer.
inline QByteArray peerReplyBody(const QJsonObject& reply)
{
    QProcess process;
    process.start("python3", QStringList { QString(BRISENDA_SOURCE_DIR) + "/tests/peers/services_peer.py", "body",
                                 QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)) });
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QByteArray();
    return QByteArray::fromHex(process.readAllStandardOutput().trimmed());
}

// Runs the call on the engine thread and waits for it.
inline void onEngine(const std::function<void()>& call)
{
    WebCoreWorkerThread::globalWebCoreThread()->performSync(call);
}

// A temporary data root with the engine thread, the network adapter, a
// settings manager over the root and the services peer. extraDefaults is
// added to the bundle's defaults file copied into the root.
class ServicesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDataRoot(qs(m_root.path()));
        // The source tree's res/ is the bundle: its resource map names the folders.
        setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
        ResourceConfig::instance().loadDefault();
        QByteArray defaults = readFile(QString(BRISENDA_SOURCE_DIR) + "/res/Brisenda/setting/defsetting.ini");
        ASSERT_FALSE(defaults.isEmpty());
        ASSERT_TRUE(writeFile(settingDirectory() + "defsetting.ini", defaults + "\n" + extraDefaults()));
        QString error;
        ASSERT_TRUE(ProtocolKeys::loadFromFile(QString(BRISENDA_SOURCE_DIR) + "/res/Brisenda/setting/defsetting.ini", &error))
            << error.toStdString();
        WebCoreWorkerThread::globalWebCoreThread();
        NetworkAdapterVq::registerCommands();
        registerServiceEngineCommands();
        onEngine([this] { setServerDataReceiver(&receiver); });
        prepareRoot();
        ASSERT_NE(CSettingManager::instance(), nullptr);
        if (startPeer())
            ASSERT_TRUE(peer.start()) << peer.error();
    }
    void TearDown() override
    {
        onEngine([] { setServerDataReceiver(nullptr); });
        peer.stop();
        ProtocolKeys::uninstall();
        CSettingManager::destroyInstance();
        setDataRoot(QString());
        setBundlePath(QString());
    }
    virtual QByteArray extraDefaults() const { return QByteArray(); }
    virtual bool startPeer() const { return true; }
    // Files the settings manager finds when it is created.
    virtual void prepareRoot() { }

    QString url(const std::string& path) const { return qs(peer.url(path)); }
    bool script(const QJsonObject& routes)
    {
        return peer.setScript(QJsonDocument(QJsonObject { { "routes", routes } }).toJson(QJsonDocument::Compact).toStdString());
    }

    testsupport::TempDir m_root;
    testsupport::ServicesPeer peer;
    RecordingReceiver receiver;
};

} // namespace servicestest
