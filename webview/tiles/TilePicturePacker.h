#pragma once
#include "webview/tiles/PageTile.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// Packs the pictures of a hidden layer's tiles on the layer's render thread
// and hands each to its tile on the main thread, where it takes the bitmap's
// place; showing the layer again drops what is still on its way. A hidden tab
// so keeps its screen as it looked in a fraction of the memory.
class TilePicturePacker {
public:
    TilePicturePacker();

    // Main thread: queues the clean pictures of `tiles` (those queued before are dropped).
    void park(const std::vector<ui::RefPtr<PageTile>>& tiles);
    // Main thread: drops the queue and every packed picture still on its way.
    void cancel();
    // Render thread: packs one queued picture and posts it to its tile;
    // false when nothing is queued.
    bool packOne();
    bool hasQueued();

private:
    struct Job {
        ui::RefPtr<PageTile> tile;
        ui::RefPtr<ui::Image> picture;
    };
    std::mutex m_mutex;
    std::deque<Job> m_queue;
    // Shared with the posted results, which outlive neither tile nor layer
    // but may outlive a park.
    std::shared_ptr<std::atomic<unsigned>> m_generation;
};
