#pragma once
#include "foundation/files/AppFolders.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/files/WholeFileWriter.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "net/http/NetworkAdapterVq.h"
#include "platform/core/RunLoop.h"
#include "tests/support/ServicesPeer.h"
#include "tests/support/TempDir.h"
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <chrono>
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

// A temporary data root with the engine thread, the network adapter, a
// settings manager over the root and the services peer. extraDefaults is
// added to the bundle's defaults file copied into the root.
class ServicesFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDataRoot(qs(m_root.path()));
        QByteArray defaults = readFile(QString(BRISENDA_SOURCE_DIR) + "/res/Brisenda/setting/defsetting.ini");
        ASSERT_FALSE(defaults.isEmpty());
        ASSERT_TRUE(writeFile(settingDirectory() + "defsetting.ini", defaults + "\n" + extraDefaults()));
        WebCoreWorkerThread::globalWebCoreThread();
        NetworkAdapterVq::registerCommands();
        ASSERT_NE(CSettingManager::instance(), nullptr);
        ASSERT_TRUE(peer.start()) << peer.error();
    }
    void TearDown() override
    {
        peer.stop();
        CSettingManager::destroyInstance();
        setDataRoot(QString());
    }
    virtual QByteArray extraDefaults() const { return QByteArray(); }

    QString url(const std::string& path) const { return qs(peer.url(path)); }
    bool script(const QJsonObject& routes)
    {
        return peer.setScript(QJsonDocument(QJsonObject { { "routes", routes } }).toJson(QJsonDocument::Compact).toStdString());
    }

    testsupport::TempDir m_root;
    testsupport::ServicesPeer peer;
};

} // namespace servicestest
