/*
 * Plays WAV files through SDL, with one audio device and one Playing record for each sound.
 * playOnce() loads the file, opens a device and starts it; from then on fill() copies samples on
 * SDL's audio thread. When the samples run out, fill() posts dispose() to the main loop, which
 * frees everything. The main loop must therefore run for sounds to be cleaned up.
 */
#include "platform/ui/SystemSound.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/core/RunLoop.h"
#include "platform/ui/SdlLibrary.h"

namespace ui {

namespace {

struct Playing {
    SDL_AudioDeviceID device = 0;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    Uint32 position = 0; // the audio thread's alone
    Uint8 silence = 0;
    std::atomic<bool> finished { false };
};

// Touched on the main thread alone, so it needs no atomic.
int s_playing = 0;

// The library when its sound starts, else null.
const SdlLibrary* audio()
{
    static const SdlLibrary* const ready = [] {
        const SdlLibrary* sdl = SdlLibrary::get();
        return sdl && sdl->InitSubSystem(SDL_INIT_AUDIO) == 0 ? sdl : nullptr;
    }();
    return ready;
}

void dispose(Playing* p)
{
    // The device is closed first: this ends the callbacks, which read the buffer and the record.
    audio()->CloseAudioDevice(p->device);
    audio()->FreeWAV(p->buffer);
    delete p;
    --s_playing;
}

// On SDL's audio thread: the samples, then silence; the device is closed on
// the main thread, where it was opened.
void fill(void* userdata, Uint8* stream, int len)
{
    auto* p = static_cast<Playing*>(userdata);
    const Uint32 wanted = Uint32(std::max(len, 0));
    // With 10000 bytes loaded, 8192 played and 4096 wanted, n is 1808 and the other 2288 bytes
    // become silence.
    const Uint32 n = std::min(wanted, p->length - p->position);
    std::memcpy(stream, p->buffer + p->position, n);
    std::memset(stream + n, p->silence, wanted - n);
    p->position += n;
    // Callbacks go on until the device is closed; exchange() lets just the first one past the end
    // post the disposal.
    if (p->position >= p->length && !p->finished.exchange(true))
        platform::RunLoop::main().post([p] { dispose(p); });
}

} // namespace

bool SystemSound::playOnce(const QString& path)
{
    const SdlLibrary* sdl = path.isEmpty() ? nullptr : audio();
    if (!sdl)
        return false;
    auto* p = new Playing;
    SDL_AudioSpec spec;
    // The 1 makes SDL close the file stream itself, also on failure.
    if (!sdl->LoadWAV_RW(sdl->RWFromFile(path.toLocal8Bit().constData(), "rb"), 1, &spec, &p->buffer, &p->length)) {
        delete p;
        return false;
    }
    spec.callback = fill;
    spec.userdata = p;
    SDL_AudioSpec obtained;
    // Allowing no format changes (the last 0) makes SDL convert for the device, so fill() can copy
    // the WAV's bytes unchanged.
    p->device = sdl->OpenAudioDevice(nullptr, 0, &spec, &obtained, 0);
    if (p->device == 0) {
        sdl->FreeWAV(p->buffer);
        delete p;
        return false;
    }
    p->silence = obtained.silence;
    ++s_playing;
    // A device opens paused; the record must be complete before this call lets fill() run.
    sdl->PauseAudioDevice(p->device, 0);
    return true;
}

int SystemSound::playingCount() { return s_playing; }

} // namespace ui
