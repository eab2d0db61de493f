#pragma once
#include <QString>

namespace ui {

// A short sound file played once through SDL's audio, then disposed of when
// it has had its time. No audio device: silence. Sounds of one format share
// one device; another format while one plays stays silent.
class SystemSound {
public:
    // False when the file cannot be read or no device opens.
    static bool playOnce(const QString& wavPath);
    // Sounds still held (playing or waiting to be disposed of).
    static int playingCount();
};

} // namespace ui
