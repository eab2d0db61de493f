#include "platform/ui/SystemSound.h"

#include <SDL.h>

#include "platform/core/RunLoop.h"

namespace ui {

namespace {

// One device for every sound: some drivers open only one at a time. It is
// closed when the last sound has had its time.
int s_playing = 0;
SDL_AudioDeviceID s_device = 0;
SDL_AudioSpec s_spec;

bool sameFormat(const SDL_AudioSpec& a, const SDL_AudioSpec& b)
{
    return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

} // namespace

bool SystemSound::playOnce(const QString& wavPath)
{
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(wavPath.toLocal8Bit().constData(), &spec, &buffer, &length))
        return false;
    if (s_device && !sameFormat(spec, s_spec)) {
        // Another format while one plays: this one stays silent.
        SDL_FreeWAV(buffer);
        return false;
    }
    if (!s_device) {
        s_device = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
        s_spec = spec;
    }
    const bool queued = s_device && SDL_QueueAudio(s_device, buffer, length) == 0;
    SDL_FreeWAV(buffer);
    if (!queued) {
        if (s_device && s_playing == 0) {
            SDL_CloseAudioDevice(s_device);
            s_device = 0;
        }
        return false;
    }
    SDL_PauseAudioDevice(s_device, 0);
    const double bytesPerSecond = double(spec.freq) * spec.channels * (SDL_AUDIO_BITSIZE(spec.format) / 8);
    const double seconds = bytesPerSecond > 0 ? length / bytesPerSecond : 0;
    ++s_playing;
    // Disposed of after its own length, with a little room for the device.
    platform::RunLoop::main().addOneShot(seconds + 0.2, [] {
        if (--s_playing == 0 && s_device) {
            SDL_CloseAudioDevice(s_device);
            s_device = 0;
        }
    });
    return true;
}

int SystemSound::playingCount() { return s_playing; }

} // namespace ui
