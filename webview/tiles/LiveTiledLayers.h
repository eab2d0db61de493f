#pragma once

class TiledPageLayer;

// The tiled layers alive in the process, so that the process end can stop
// their render threads before the static teardown: a thread still painting
// then paints with a drawing library that is being torn down. Any thread.
class LiveTiledLayers {
public:
    static void add(TiledPageLayer* layer);
    static void remove(TiledPageLayer* layer);
    // Main thread, once the user interface has stopped: closes every live
    // layer and waits, serving the calls its render thread makes to the main
    // thread, until each render thread has ended.
    static void endAll();
};
