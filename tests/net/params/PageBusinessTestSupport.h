#pragma once
#include "foundation/files/AppFolders.h"
#include "net/codec/ProtocolKeys.h"
#include "net/params/VqPageBusinessManager.h"
#include "platform/core/Clock.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/TempDir.h"
#include <gtest/gtest.h>
#include <memory>

namespace paramstest {

inline QString defaultsFile()
{
    return QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defsetting.ini");
}

// A fixed client for the parameter strings.
inline ClientParamValues fixedValues()
{
    ClientParamValues v;
    v.identity.sn = QStringLiteral("SN123");
    v.identity.dn = QStringLiteral("DN456");
    v.identity.cpParam = QStringLiteral("a b&c");
    v.identity.imei = QStringLiteral("IMEI1");
    v.identity.imsi = QStringLiteral("IMSI1");
    v.identity.ua = QString();
    v.identity.screenWidth = 768;
    v.identity.screenHeight = 1024;
    v.identity.buildStamp = QStringLiteral("20110101");
    v.userAgent = QStringLiteral("TestAgent/1.0");
    return v;
}

// The bundle's keys and configuration, a fresh data root and the test clock;
// managers live on the engine thread (their save timer runs there).
class PageBusinessFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Clock::useTestClock(1000.0, 1700000000.0);
        setDataRoot(QString::fromStdString(m_root.path()));
        QString error;
        ASSERT_TRUE(ProtocolKeys::loadFromFile(defaultsFile(), &error)) << error.toStdString();
        ASSERT_TRUE(PageBusinessConfig::loadFromFile(defaultsFile(), m_config, &error)) << error.toStdString();
        engine([this] { makeManager(); });
    }
    void TearDown() override
    {
        engine([this] { m_manager.reset(); });
        ProtocolKeys::uninstall();
        setDataRoot(QString());
        platform::Clock::useRealClock();
    }
    static void engine(const std::function<void()>& body) { transtest::onEngineThread(body); }
    // A new manager over the same files, as at the next start.
    void makeManager()
    {
        m_manager.reset();
        m_manager = std::make_unique<VqPageBusinessManager>(m_config);
        m_manager->setValuesSource(fixedValues);
    }
    // Moves the test clock past the save delay and lets the timer fire.
    void letSaveRun()
    {
        platform::Clock::advance(1.0);
        ASSERT_TRUE(transtest::serveUntil([this] { return !m_manager->savePending(); }));
    }

    testsupport::TempDir m_root;
    PageBusinessConfig m_config;
    std::unique_ptr<VqPageBusinessManager> m_manager;
};

} // namespace paramstest
