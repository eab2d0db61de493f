#pragma once
#include <QString>
#include <functional>
#include <memory>

namespace ui {

class TouchFeed;

// Shows the key window: in an SDL2 window when a display is there (mouse →
// one finger, Ctrl held → a second finger mirrored about the window centre,
// keys and text → the first responder, minimise → background, restore →
// foreground, a landscape-shaped window → landscape), headless otherwise.
// Runs the main run loop until the window is closed or stop() is called.
class Presenter {
public:
    struct Options {
        bool headless = false;    // never open a window
        QString snapshotPath;     // headless: write the composed window as PNG and return
        // The snapshot waits until this answers true (none: at once), at
        // most snapshotTimeout seconds of real time.
        std::function<bool()> snapshotReady;
        double snapshotTimeout = 30;
    };
    // run()'s answer when the picture was written after the time-out.
    static constexpr int kSnapshotTimedOut = 3;

    explicit Presenter(Options options);
    ~Presenter();

    // True when SDL can open a video display here; video is then left
    // started for the window.
    static bool displayAvailable();

    // Returns the process exit code: with a snapshot 0 written, 1 not
    // written, kSnapshotTimedOut written after the time-out.
    int run();
    void stop();

    // Serves the main run loop until nothing is left to run now, then writes
    // the key window as PNG. False when there is no window or the write failed.
    static bool writeSnapshot(const QString& path);

private:
    // Serves the main run loop until nothing is left to run now.
    static void servePosted();
    static bool saveComposed(const QString& path);
    int runWindowed();
    int runHeadless();

    Options m_options;
    struct Sdl;
    std::unique_ptr<Sdl> m_sdl;
};

} // namespace ui
