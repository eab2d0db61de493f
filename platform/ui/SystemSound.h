#pragma once
#include <QString>

namespace ui {

// A short sound from a WAV file, played once on the default audio device
// and disposed of when it has finished. Without a readable file or an audio
// device nothing plays. Main thread.
class SystemSound {
public:
    // False when nothing plays (no file, not a WAV, no device).
    static bool playOnce(const QString& path);
    // Sounds still playing (tests).
    static int playingCount();
};

} // namespace ui
