/*
 * Plays a real sound file and checks the count of playing sounds from start to end, with the
 * process's own memory map telling whether SDL has been loaded. The first test needs a process in
 * which nothing has played a sound or opened a window yet, and it must run the main loop, since
 * the count does not fall without it.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/core/RunLoop.h"
#include "platform/ui/SystemSound.h"
#include "tests/support/TempDir.h"

namespace {

bool sdlMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libSDL2");
}

// SDL comes in with the first sound (or window), not with the program.
TEST(SystemSound, PlaysOnceThenIsDisposedOf)
{
    EXPECT_FALSE(sdlMapped());
    ASSERT_EQ(ui::SystemSound::playingCount(), 0);
    ASSERT_TRUE(ui::SystemSound::playOnce(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Audios/PopVoice.wav")));
    EXPECT_EQ(ui::SystemSound::playingCount(), 1);
    EXPECT_TRUE(sdlMapped());
    // The audio thread reports the end through the main loop.
    EXPECT_TRUE(platform::RunLoop::main().runUntil([] { return ui::SystemSound::playingCount() == 0; }, 10.0));
}

TEST(SystemSound, NothingPlaysWithoutASound)
{
    testsupport::TempDir root;
    QFile text(QString::fromStdString(root.file("not.wav")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("RIFF, but not really");
    // Closed first, so that the buffered text is on disk before the path is played.
    text.close();
    for (const QString& path : { QString(), QString::fromStdString(root.file("missing.wav")), text.fileName() })
        EXPECT_FALSE(ui::SystemSound::playOnce(path)) << path.toStdString();
    EXPECT_EQ(ui::SystemSound::playingCount(), 0);
}

} // namespace
