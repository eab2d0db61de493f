#pragma once

class IThreadCmdHandler;

// The tab's side of an engine window (its wrapper). The window reads both
// from the engine thread: the wrapper answers them without touching state
// that the main thread changes unguarded.
class IWindowHandler {
public:
    virtual ~IWindowHandler() = default;
    // Where the window's commands are delivered on the main thread.
    virtual IThreadCmdHandler* commandHandler() = 0;
    // Whether the tab view is focused (a focused tab is never unloaded).
    virtual bool isFocused() = 0;
};
