#pragma once
#include "tests/support/FileBytes.h"
#include "foundation/files/AppFolders.h"
#include "foundation/resources/ResourceConfig.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>

namespace browserdatatest {

inline QString q(const std::string& text) { return QString::fromStdString(text); }

// A fresh data root, the test clock and the tests' own res.ini for every
// case; timers fire on this thread's run loop when the test moves the clock.
class BrowserDataTest : public ::testing::Test {
protected:
    static constexpr double kWallStart = 1700000000.0;

    void SetUp() override
    {
        m_dir = std::make_unique<testsupport::TempDir>();
        setDataRoot(q(m_dir->path()));
        platform::Clock::useTestClock(1000.0, kWallStart);
        ASSERT_TRUE(ResourceConfig::instance().load(q(testsupport::fixturePath("browserdata/res.ini"))));
    }
    void TearDown() override
    {
        platform::RunLoop::main().serveOnce();
        platform::Clock::useRealClock();
        setDataRoot(QString());
        m_dir.reset();
    }
    static void fire() { platform::RunLoop::main().serveOnce(); }
    static void advance(double seconds)
    {
        platform::Clock::advance(seconds);
        fire();
    }
    // The store file of a res.ini Files entry in the "config" folder.
    static QString configFile(const char* entry)
    {
        return ResourceConfig::instance().filePath(QStringLiteral("config"), QString::fromLatin1(entry));
    }

private:
    std::unique_ptr<testsupport::TempDir> m_dir;
};

using testsupport::readBytes;
using testsupport::writeBytes;

inline bool exists(const QString& path) { return QFile::exists(path); }

using testsupport::FileSizeLimit;

} // namespace browserdatatest
