#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/SystemSound.h"

namespace {

class SystemSoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No sound card here: SDL's dummy driver takes the samples.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        platform::Clock::useTestClock();
    }
    void TearDown() override
    {
        platform::Clock::advance(5);
        while (platform::RunLoop::main().serveOnce()) { }
        platform::Clock::useRealClock();
    }
};

TEST_F(SystemSoundTest, ThePopPlaysOnceAndIsDisposedOfAfterItsLength)
{
    ASSERT_TRUE(ui::SystemSound::playOnce(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Audios/PopVoice.wav")));
    ASSERT_TRUE(ui::SystemSound::playOnce(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Audios/PopVoice.wav")));
    EXPECT_EQ(ui::SystemSound::playingCount(), 2);
    platform::Clock::advance(0.1);
    while (platform::RunLoop::main().serveOnce()) { }
    EXPECT_EQ(ui::SystemSound::playingCount(), 2);
    platform::Clock::advance(1.0);
    while (platform::RunLoop::main().serveOnce()) { }
    EXPECT_EQ(ui::SystemSound::playingCount(), 0);
}

TEST_F(SystemSoundTest, AFileThatIsNoSoundIsSilent)
{
    EXPECT_FALSE(ui::SystemSound::playOnce(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Audios/none.wav")));
    EXPECT_FALSE(ui::SystemSound::playOnce(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Languages/English.xml")));
    EXPECT_EQ(ui::SystemSound::playingCount(), 0);
}

} // namespace
