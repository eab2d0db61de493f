#pragma once
#include "foundation/files/AppFolders.h"
#include "foundation/files/AppInfoUtil.h"
#include "foundation/settings/CSettingManager.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace dltest {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Byte i of the peer's sized bodies (tests/peers/download_behaviours.py):
// a pattern no shifted range reproduces.
inline char patternByte(uint64_t i)
{
    return char((i * 7 + (i >> 8) * 13 + (i >> 16) * 29) & 0xFF);
}

inline QByteArray pattern(uint64_t size)
{
    QByteArray out(int(size), '\0');
    for (uint64_t i = 0; i < size; ++i)
        out[int(i)] = patternByte(i);
    return out;
}

// A fresh data root with the settings manager and the test clock; the free
// space probe is cleared afterwards.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = std::make_unique<testsupport::TempDir>();
        setDataRoot(q(m_root->path()));
        platform::Clock::useTestClock();
        CSettingManager::destroyInstance();
        CSettingManager::instance();
    }
    void TearDown() override
    {
        platform::RunLoop::main().serveOnce();
        setFreeDiskSpaceProbe(nullptr);
        CSettingManager::destroyInstance();
        platform::Clock::useRealClock();
        setDataRoot(QString());
        m_root.reset();
    }
    QString root() const { return q(m_root->path()); }
    // Writes the Download section and reads it into the settings.
    void downloadSettings(const QString& lines)
    {
        const QString path = root() + QStringLiteral("extra-settings.ini");
        ASSERT_TRUE(writeBytes(path, (QStringLiteral("[Download]\n") + lines).toUtf8()));
        ASSERT_TRUE(CSettingManager::instance()->readSettingsFile(path));
    }
    static void fire() { platform::RunLoop::main().serveOnce(); }
    static void advance(double seconds)
    {
        platform::Clock::advance(seconds);
        fire();
    }

private:
    std::unique_ptr<testsupport::TempDir> m_root;
};

} // namespace dltest
