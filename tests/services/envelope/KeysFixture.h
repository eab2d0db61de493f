#pragma once
#include "platform/core/Clock.h"
#include "net/codec/ProtocolKeys.h"

#include <gtest/gtest.h>

// Installs the keys of the bundle's defaults file, the same file the test
// peer reads, and fixes the seeds with the test clock.
class KeysFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(ProtocolKeys::loadFromFile(QString(BRISENDA_SOURCE_DIR) + "/res/Brisenda/setting/defsetting.ini", &error))
            << error.toStdString();
        keys = *ProtocolKeys::current();
        platform::Clock::useTestClock(1000.0, 1700000000.25);
    }
    void TearDown() override
    {
        platform::Clock::useRealClock();
        ProtocolKeys::uninstall();
    }

    ProtocolKeys keys;
};
