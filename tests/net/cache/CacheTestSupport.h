#pragma once
#include "tests/support/FileBytes.h"
#include "foundation/files/AppFolders.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "tests/support/TempDir.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

namespace cachetest {

// A fresh data root and the test clock for every case; timers fire on this
// thread's run loop when the test moves the clock.
class CacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::make_unique<testsupport::TempDir>();
        setDataRoot(QString::fromStdString(m_dir->path()));
        platform::Clock::useTestClock();
    }
    void TearDown() override
    {
        platform::RunLoop::main().serveOnce();
        platform::Clock::useRealClock();
        setDataRoot(QString());
        m_dir.reset();
    }
    // Fires what is due now.
    static void fire() { platform::RunLoop::main().serveOnce(); }
    static void advance(double seconds)
    {
        platform::Clock::advance(seconds);
        fire();
    }
    static double now() { return platform::Clock::now(); }

private:
    std::unique_ptr<testsupport::TempDir> m_dir;
};

using testsupport::readBytes;
using testsupport::writeBytes;

inline bool exists(const QString& path) { return QFile::exists(path); }

// Little-endian fields written out by hand, for the expected file bytes.
inline QByteArray le32(uint32_t v)
{
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
    return QByteArray(b, 4);
}
inline QByteArray le64(double d)
{
    uint64_t v;
    std::memcpy(&v, &d, 8);
    QByteArray out;
    for (int i = 0; i < 8; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}
inline QByteArray lstr(const char* s) { return le32(uint32_t(std::strlen(s))) + QByteArray(s); }

} // namespace cachetest
