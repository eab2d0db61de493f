#pragma once
#include <SDL.h>

namespace ui {

// SDL's calls, from the library loaded at the first use: linked into the
// program, SDL and the libraries it brings (sound, sound files, Wayland, X
// extensions; about 40) were loaded at every start, also by runs that never
// open a window or play a sound.
struct SdlLibrary {
    decltype(&SDL_InitSubSystem) InitSubSystem;
    decltype(&SDL_QuitSubSystem) QuitSubSystem;
    decltype(&SDL_CreateWindow) CreateWindow;
    decltype(&SDL_DestroyWindow) DestroyWindow;
    decltype(&SDL_GetWindowSize) GetWindowSize;
    decltype(&SDL_CreateRenderer) CreateRenderer;
    decltype(&SDL_DestroyRenderer) DestroyRenderer;
    decltype(&SDL_GetRendererOutputSize) GetRendererOutputSize;
    decltype(&SDL_CreateTexture) CreateTexture;
    decltype(&SDL_DestroyTexture) DestroyTexture;
    decltype(&SDL_UpdateTexture) UpdateTexture;
    decltype(&SDL_RenderClear) RenderClear;
    decltype(&SDL_RenderCopyEx) RenderCopyEx;
    decltype(&SDL_RenderPresent) RenderPresent;
    decltype(&SDL_PollEvent) PollEvent;
    decltype(&SDL_GetModState) GetModState;
    decltype(&SDL_StartTextInput) StartTextInput;
    decltype(&SDL_StopTextInput) StopTextInput;
    decltype(&SDL_RWFromFile) RWFromFile;
    decltype(&SDL_LoadWAV_RW) LoadWAV_RW;
    decltype(&SDL_FreeWAV) FreeWAV;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice;

    // Loaded once and kept for the process (its threads and devices may
    // outlive any caller); null when the library or one of its calls is
    // missing, said once on the debug log.
    static const SdlLibrary* get();
};

} // namespace ui
