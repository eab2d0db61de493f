// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "webview/tiles/TilePicturePacker.h"

#include "webview/tiles/PackedTilePicture.h"

// Moves tile pictures through a queue to be packed on one thread and delivered on the main thread.
// A shared generation number marks what is current: park and cancel raise it, and a posted result
// whose number no longer matches is ignored.
TilePicturePacker::TilePicturePacker() : m_generation(std::make_shared<std::atomic<unsigned>>(0)) { }

void TilePicturePacker::park(const std::vector<ui::RefPtr<PageTile>>& tiles)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++*m_generation;
    m_queue.clear();
    for (const ui::RefPtr<PageTile>& tile : tiles) {
        if (tile && tile->state() == PageTile::Clean)
            if (ui::RefPtr<ui::Image> picture = tile->contents())
                m_queue.push_back({ tile, std::move(picture) });
    }
}

void TilePicturePacker::cancel()
{
    // Takes the jobs out, so their tile and picture references end after the lock is released.
    std::deque<Job> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++*m_generation;
        dropped.swap(m_queue);
    }
}

bool TilePicturePacker::packOne()
{
    Job job;
    unsigned generation;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queue.empty())
            return false;
        job = std::move(m_queue.front());
        m_queue.pop_front();
        // Read under the same lock as the job, so the two belong together. A job taken at 1 and
        // cancelled during packing finds 2 on delivery and is dropped.
        generation = m_generation->load();
    }
    std::shared_ptr<const PackedTilePicture> packed = PackedTilePicture::pack(*job.picture);
    // A picture that could not be packed still counts as progress; false would mean an empty
    // queue.
    if (!packed)
        return true;
    platform::RunLoop::main().post([job = std::move(job), packed = std::move(packed), generation, current = m_generation] {
        if (current->load() == generation)
            job.tile->parkPicture(packed, job.picture);
    });
    return true;
}

bool TilePicturePacker::hasQueued()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_queue.empty();
}
