#include "webview/tiles/LiveTiledLayers.h"

#include "platform/core/ThreadChecks.h"
#include "webview/tiles/TiledPageLayer.h"

#include <mutex>
#include <set>
#include <vector>

namespace {

struct Registry {
    std::mutex mutex;
    std::set<TiledPageLayer*> layers;
};

Registry& registry()
{
    static Registry* live = new Registry; // outlives every layer
    return *live;
}

} // namespace

void LiveTiledLayers::add(TiledPageLayer* layer)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().layers.insert(layer);
}

void LiveTiledLayers::remove(TiledPageLayer* layer)
{
    std::lock_guard<std::mutex> lock(registry().mutex);
    registry().layers.erase(layer);
}

void LiveTiledLayers::endAll()
{
    platform::assertMainThread();
    std::vector<ui::RefPtr<TiledPageLayer>> layers;
    {
        std::lock_guard<std::mutex> lock(registry().mutex);
        for (TiledPageLayer* layer : registry().layers) {
            // A layer being deleted elsewhere stops its own thread.
            if (!layer->refIfAlive())
                continue;
            layers.emplace_back(layer);
            layer->deref();
        }
    }
    // Every layer is asked first, so the threads end side by side.
    for (const auto& layer : layers)
        layer->close();
    for (const auto& layer : layers)
        layer->stop();
}
