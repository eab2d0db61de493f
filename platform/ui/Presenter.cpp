// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "platform/ui/Presenter.h"

#include "platform/ui/DesktopInput.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/ui/Application.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SdlLibrary.h"
#include "platform/ui/TouchFeed.h"
#include "platform/ui/Window.h"

namespace ui {

// State of the windowed mode: made by runWindowed(), absent in the other modes and torn down by
// the destructor.
struct Presenter::Sdl {
    const SdlLibrary& calls;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    std::unique_ptr<DesktopInput> input;
    Window* inputWindow = nullptr;
    // Layer::changeCount() at the last picture drawn; 0 lies below the count's first value and so
    // forces a new picture.
    uint64_t shownChange = 0;
    bool textInput = false;
    platform::RunLoop::TimerId frameTimer = 0;
};

Presenter::Presenter(Options options)
    : m_options(std::move(options))
{
}

Presenter::~Presenter()
{
    // Last made, first destroyed: the texture belongs to the renderer, and the renderer to the
    // window.
    if (m_sdl) {
        const SdlLibrary& sdl = m_sdl->calls;
        if (m_sdl->texture) sdl.DestroyTexture(m_sdl->texture);
        if (m_sdl->renderer) sdl.DestroyRenderer(m_sdl->renderer);
        if (m_sdl->window) sdl.DestroyWindow(m_sdl->window);
        sdl.QuitSubSystem(SDL_INIT_VIDEO);
    }
}

bool Presenter::displayAvailable()
{
    // Neither an X nor a Wayland display is named, so the video library isn't tried.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return false;
    // Started once and kept for the window: started again after a stop, the
    // video library now and then gives up on X and falls back to its
    // off-screen driver, whose window nobody sees.
    const SdlLibrary* sdl = SdlLibrary::get();
    return sdl && sdl->InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void Presenter::servePosted()
{
    auto& loop = platform::RunLoop::main();
    // Bounded: a repeating timer that is always due must not hold the
    // snapshot forever.
    for (int i = 0; i < 1000 && loop.serveOnce(); ++i) { }
}

bool Presenter::saveComposed(const QString& path)
{
    Window* window = Window::keyWindow();
    if (!window)
        return false;
    return Compositor::compose(*window).save(path, "PNG");
}

bool Presenter::writeSnapshot(const QString& path)
{
    // Let start-up work that was posted finish first.
    servePosted();
    return saveComposed(path);
}

// Chooses one of three ways to run: a snapshot written to a file, a window, or the bare run loop.
// A snapshot returns 0, 1 when it couldn't be saved, or kSnapshotTimedOut when it was saved but
// not judged ready in time.
int Presenter::run()
{
    if (!m_options.snapshotPath.isEmpty()) {
        bool ready = true;
        if (m_options.snapshotReady) {
            auto& loop = platform::RunLoop::main();
            // Real time, whatever clock the timers run on.
            auto realSeconds = [] {
                return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
            };
            // One deadline for all rounds: going back to waiting after servePosted() doesn't
            // extend it.
            const double deadline = realSeconds() + m_options.snapshotTimeout;
            for (;;) {
                // In short slices, each ending in a plain pass, so that timers
                // that came due while the wait slept are fired too.
                while (!(ready = m_options.snapshotReady())) {
                    const double left = deadline - realSeconds();
                    if (left <= 0)
                        break;
                    loop.serveOnce();
                    // Waits 0.05 s at most, or what is left: with 0.02 s to go it waits 0.02 s.
                    ready = loop.runUntil(m_options.snapshotReady, std::min(left, 0.05));
                }
                if (!ready)
                    break;
                // Work posted before the judgement (a new content size, a
                // zoom) is applied first, and the picture waits for what it
                // changed as well.
                servePosted();
                if (m_options.snapshotReady())
                    break;
            }
        }
        // Judged ready right after serving: nothing is left to apply first.
        const bool confirmed = ready && m_options.snapshotReady;
        // After a timeout, or with no readiness test, writeSnapshot() serves posted work once more
        // before saving.
        if (!(confirmed ? saveComposed(m_options.snapshotPath) : writeSnapshot(m_options.snapshotPath)))
            return 1;
        return ready ? 0 : kSnapshotTimedOut;
    }
    if (!m_options.headless && displayAvailable())
        return runWindowed();
    return runHeadless();
}

void Presenter::stop() { platform::RunLoop::main().stop(); }

// Blocks until stop() ends the loop. runWindowed() falls back to it when the library or the window
// can't be had.
int Presenter::runHeadless()
{
    platform::RunLoop::main().run();
    Application::shared().terminate();
    return 0;
}


int Presenter::runWindowed()
{
    // Video was started by displayAvailable(); the teardown stops it.
    const SdlLibrary* calls = SdlLibrary::get();
    if (!calls)
        return runHeadless();
    const SdlLibrary& sdl = *calls;
    m_sdl = std::make_unique<Sdl>(Sdl { sdl });
    const Screen& screen = Screen::mainScreen();
    const int w = int(screen.bounds().width()), h = int(screen.bounds().height());
    m_sdl->window = sdl.CreateWindow("Brisenda", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_sdl->window)
        return runHeadless();
    m_sdl->renderer = sdl.CreateRenderer(m_sdl->window, -1, 0);
    // Matches textInput, which starts as false; the frame below switches it only on a change.
    sdl.StopTextInput();

    // Gives the input handler of the key window, made anew when another window becomes key.
    // Without a key window it gives null and the event is dropped.
    auto input = [this]() -> DesktopInput* {
        Window* key = Window::keyWindow();
        if (!key)
            return nullptr;
        if (m_sdl->inputWindow != key) {
            m_sdl->input = std::make_unique<DesktopInput>(*key);
            m_sdl->inputWindow = key;
        }
        return m_sdl->input.get();
    };

    // One tick: takes in all waiting events, then draws once at most, so a burst of mouse moves
    // costs one picture. Quitting returns before drawing.
    auto frame = [=, this] {
        SDL_Event e;
        while (sdl.PollEvent(&e)) {
            Application& app = Application::shared();
            switch (e.type) {
            case SDL_QUIT:
                stop();
                return;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEWHEEL:
            case SDL_TEXTINPUT:
            case SDL_KEYDOWN:
                if (DesktopInput* desktop = input()) {
                    int ww = 1, wh = 1;
                    // Window units, as SDL's mouse positions are, not the pixels used for drawing
                    // below.
                    sdl.GetWindowSize(m_sdl->window, &ww, &wh);
                    desktop->handle(e, Size(ww, wh), uint16_t(sdl.GetModState()));
                }
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    app.enterBackground();
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
                    app.enterForeground();
                else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && Window::keyWindow()) {
                    // The window's shape decides: 1024 by 768 is landscape, 768 by 1024 portrait,
                    // and a square counts as portrait.
                    bool landscape = e.window.data1 > e.window.data2;
                    Window::keyWindow()->rotateTo(landscape ? InterfaceOrientation::LandscapeLeft
                                                            : InterfaceOrientation::Portrait);
                }
                // Window events force a new picture, as the window may have been uncovered or
                // resized with no layer changed.
                m_sdl->shownChange = 0;
                break;
            default:
                break;
            }
        }
        if (DesktopInput::wantsTextInput() != m_sdl->textInput) {
            m_sdl->textInput = !m_sdl->textInput;
            if (m_sdl->textInput)
                sdl.StartTextInput();
            else
                sdl.StopTextInput();
        }
        Window* key = Window::keyWindow();
        // Running animations are asked about separately, because their progress doesn't raise the
        // change count.
        if (!key || (Layer::changeCount() == m_sdl->shownChange && !Layer::animationsRunning()))
            return;
        // Read before composing: an image set by a render thread meanwhile raises the count again
        // and is drawn at the next tick.
        m_sdl->shownChange = Layer::changeCount();
        QImage image = Compositor::compose(*key);
        if (!m_sdl->texture)
            m_sdl->texture = sdl.CreateTexture(m_sdl->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                               image.width(), image.height());
        sdl.UpdateTexture(m_sdl->texture, nullptr, image.constBits(), int(image.bytesPerLine()));
        sdl.RenderClear(m_sdl->renderer);
        double angle = 0;
        switch (Application::shared().statusBarOrientation()) {
        case InterfaceOrientation::LandscapeLeft: angle = 90; break;
        case InterfaceOrientation::LandscapeRight: angle = -90; break;
        case InterfaceOrientation::PortraitUpsideDown: angle = 180; break;
        default: break;
        }
        int ww = 1, wh = 1;
        sdl.GetRendererOutputSize(m_sdl->renderer, &ww, &wh);
        SDL_Rect dst;
        // An output of 1024 by 768 gives a rectangle of 768 by 1024 at (128, -128). Its centre is
        // the output's centre (512, 384), and a quarter turn makes it cover 0 to 1024 across and 0
        // to 768 down.
        if (angle == 90 || angle == -90) {
            // Rotated about its centre, the portrait picture fills the landscape output.
            dst = SDL_Rect { (ww - wh) / 2, (wh - ww) / 2, wh, ww };
        } else {
            dst = SDL_Rect { 0, 0, ww, wh };
        }
        sdl.RenderCopyEx(m_sdl->renderer, m_sdl->texture, nullptr, &dst, angle, nullptr, SDL_FLIP_NONE);
        sdl.RenderPresent(m_sdl->renderer);
    };
    auto& loop = platform::RunLoop::main();
    // Input and drawing run as a timer of the main loop, so they take turns with other timers and
    // posted work on the thread that owns the layer tree.
    m_sdl->frameTimer = loop.addTimer(0, 1.0 / 60.0, frame);
    loop.run();
    // The frame uses m_sdl and this, so it must not be called once this method is done.
    loop.cancelTimer(m_sdl->frameTimer);
    sdl.StopTextInput();
    Application::shared().terminate();
    return 0;
}

} // namespace ui
