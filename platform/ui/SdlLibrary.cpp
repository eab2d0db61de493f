/*
 * Opens the SDL2 shared library at the first SdlLibrary::get(), looks up each call by its name and
 * hands out the filled table, or null when anything is missing.
 */
#include "platform/ui/SdlLibrary.h"

#include "platform/core/DebugLog.h"

#include <dlfcn.h>

namespace ui {

namespace {

const char kLibraryName[] = "libSDL2-2.0.so.0";

// Call is deduced from the table's field, so each pointer gets the exact type that SDL's header
// declares.
template <typename Call>
bool resolve(void* library, const char* name, Call& call)
{
    call = reinterpret_cast<Call>(dlsym(library, name));
    if (!call)
        platform::debugLog("SDL: no %s in %s", name, kLibraryName);
    return call != nullptr;
}

const SdlLibrary* load()
{
    // RTLD_NOW makes unresolved symbols fail here instead of at some later call; RTLD_LOCAL keeps
    // SDL's symbols out of the lookups of other libraries.
    void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        platform::debugLog("SDL: %s", dlerror());
        return nullptr;
    }
    static SdlLibrary calls;
    bool ok = true;
// resolve() stands before && ok, so the lookups go on after a miss and the log names every missing
// call, not just the first.
#define BRISENDA_SDL_CALL(name) ok = resolve(library, "SDL_" #name, calls.name) && ok
    BRISENDA_SDL_CALL(InitSubSystem);
    BRISENDA_SDL_CALL(QuitSubSystem);
    BRISENDA_SDL_CALL(CreateWindow);
    BRISENDA_SDL_CALL(DestroyWindow);
    BRISENDA_SDL_CALL(GetWindowSize);
    BRISENDA_SDL_CALL(CreateRenderer);
    BRISENDA_SDL_CALL(DestroyRenderer);
    BRISENDA_SDL_CALL(GetRendererOutputSize);
    BRISENDA_SDL_CALL(CreateTexture);
    BRISENDA_SDL_CALL(DestroyTexture);
    BRISENDA_SDL_CALL(UpdateTexture);
    BRISENDA_SDL_CALL(RenderClear);
    BRISENDA_SDL_CALL(RenderCopyEx);
    BRISENDA_SDL_CALL(RenderPresent);
    BRISENDA_SDL_CALL(PollEvent);
    BRISENDA_SDL_CALL(GetModState);
    BRISENDA_SDL_CALL(StartTextInput);
    BRISENDA_SDL_CALL(StopTextInput);
    BRISENDA_SDL_CALL(RWFromFile);
    BRISENDA_SDL_CALL(LoadWAV_RW);
    BRISENDA_SDL_CALL(FreeWAV);
    BRISENDA_SDL_CALL(OpenAudioDevice);
    BRISENDA_SDL_CALL(PauseAudioDevice);
    BRISENDA_SDL_CALL(CloseAudioDevice);
#undef BRISENDA_SDL_CALL
    // Kept loaded either way: nothing of it was started.
    return ok ? &calls : nullptr;
}

} // namespace

const SdlLibrary* SdlLibrary::get()
{
    // A failed load is remembered as well: later callers get null without another try.
    static const SdlLibrary* const loaded = load();
    return loaded;
}

} // namespace ui
