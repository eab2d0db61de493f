/*
 * Gives the settings tests a fixture that owns one CSettingManager and can replace it as a restart
 * would. Each test works in its own data root on the test clock, with file helpers borrowed from
 * the resource tests. Process-wide device and memory facts are saved in SetUp and put back in
 * TearDown, so tests do not affect one another through them.
 */
#pragma once
#include "foundation/device/MemoryPressure.h"
#include "foundation/device/SystemDevice.h"
#include "foundation/files/AppFolders.h"
#include "foundation/settings/CSettingManager.h"
#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "tests/foundation/resources/ResourceTestSupport.h"

#include <memory>
#include <vector>

namespace settingstest {

using restest::exists;
using restest::q;
using restest::readText;
using restest::writeText;

class CountingListener : public ISettingChangeListener {
public:
    void settingsChanged() override { ++calls; }
    int calls = 0;
};

// A data root of its own, the test clock, and the device and memory facts
// that loading the bundle's defaults changes restored afterwards.
class SettingsTest : public restest::DataRootTest {
protected:
    void SetUp() override
    {
        DataRootTest::SetUp();
        platform::Clock::useTestClock();
        m_thresholds = MemoryPressure::instance().thresholds();
        m_version = SystemDevice::instance().systemVersion();
        m_model = SystemDevice::instance().machineModel();
        m_screen = SystemDevice::instance().screenSize();
    }
    void TearDown() override
    {
        // The manager goes first, as it may still save while being destroyed and needs the data
        // root and the test clock for that.
        m_manager.reset();
        MemoryPressure::instance().setThresholds(m_thresholds);
        SystemDevice::instance().setSystemVersion(m_version);
        SystemDevice::instance().setMachineModel(m_model);
        SystemDevice::instance().setScreenSize(m_screen);
        platform::Clock::useRealClock();
        DataRootTest::TearDown();
    }

    // A new manager, as after a restart.
    CSettingManager& restart(bool initialise = true)
    {
        // The old manager is destroyed before the new one is built, so its last save is on disk
        // before init() reads, and two never exist together. References from an earlier restart()
        // end here.
        m_manager.reset();
        m_manager = std::make_unique<CSettingManager>();
        if (initialise)
            m_manager->init();
        return *m_manager;
    }
    // One turn of this thread's run loop.
    static void turn() { platform::RunLoop::current().serveOnce(); }

    // The name is simply appended, so configDirectory() has to end with a slash.
    std::string config(const std::string& name = "") const { return configDirectory().toStdString() + name; }
    std::string settingsFile() const { return config("setting.ini"); }
    std::string defaultsFile() const { return settingDirectory().toStdString() + "defsetting.ini"; }

    // Null until the first restart(), so a test that wants a manager must call it.
    std::unique_ptr<CSettingManager> m_manager;

private:
    MemoryThresholds m_thresholds;
    QString m_version, m_model;
    QSizeF m_screen;
};

} // namespace settingstest
